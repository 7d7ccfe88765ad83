#include "Preview.h"

#include <QPainter>
#include <stdexcept>

#include "Layout.h"
#include "Palette.h"

namespace skingen {
namespace {

const QImage& Picture(const Pictures& pictures, const QString& name) {
  const auto found = pictures.find(name);
  if (found == pictures.end()) {
    throw std::logic_error("the preview needs " + name.toStdString());
  }
  return found->second;
}

// One bar as the launcher draws it: trough, the revealed part of the bar, the peak centred on
// its edge, then the glass.
void PaintProgress(QPainter& painter, const Pictures& pictures, const QRect& place, double share) {
  const int filled = static_cast<int>(place.width() * share);
  painter.drawImage(place.topLeft(), Picture(pictures, "form/progress.background.png"));
  painter.drawImage(place.topLeft(), Picture(pictures, "form/progress.bar.png"),
                    QRect(0, 0, filled, place.height()));
  const QImage& peak = Picture(pictures, "form/progress.peak.png");
  painter.drawImage(place.left() + filled - peak.width() / 2, place.top(), peak);
  painter.drawImage(place.topLeft(), Picture(pictures, "form/progress.decoration.png"));
}

void PaintLabel(QPainter& painter, const QRect& place, const QString& text, Qt::Alignment align) {
  painter.setFont(SkinFont(11));
  painter.setPen(palette::kLabel);
  painter.drawText(place, static_cast<int>(align | Qt::AlignVCenter), text);
}

}  // namespace

QImage ComposePreview(const Pictures& pictures) {
  QImage image = Picture(pictures, "pack/background.png").copy();
  QPainter painter(&image);
  Smooth(painter);
  // The buttons players see. The window keeps the forum button hidden, and the language buttons
  // unless the operator shows them, so they stay out of the preview too.
  for (const char* button : {"CloseBtn", "MinBtn", "WebsiteBtn", "LbBtn", "FbBtn", "CpBtn"}) {
    painter.drawImage(layout::Place(button).topLeft(),
                      Picture(pictures, "form/" + QString(button) + ".up.png"));
  }
  PaintProgress(painter, pictures, layout::Place("file_progress"), 0.6);
  PaintProgress(painter, pictures, layout::Place("total_progress"), 0.35);
  PaintLabel(painter, layout::Place("lblStatus"), "Downloading data\\maps\\world.pak",
             Qt::AlignLeft);
  PaintLabel(painter, layout::Place("speedStatus"), "2.3 MB/s", Qt::AlignLeft);
  PaintLabel(painter, layout::Place("downloadStatus"), "12 MB of 345 MB (3%)", Qt::AlignRight);
  painter.drawImage(layout::Place("StartBtn").topLeft(),
                    Picture(pictures, "pack/start-up-en/frame00.png"));
  painter.drawImage(layout::Place("FullCheckBtn").topLeft(),
                    Picture(pictures, "pack/fullcheck-up-en.png"));
  return image;
}

}  // namespace skingen
