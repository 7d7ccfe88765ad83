#include "ProgressBar.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "Layout.h"
#include "Palette.h"

namespace skingen {
namespace {

using namespace palette;

// Both bars have one size and share their pictures.
constexpr int kWidth = layout::Place("file_progress").width();
constexpr int kHeight = layout::Place("file_progress").height();
static_assert(layout::Place("total_progress").size() == layout::Place("file_progress").size());
constexpr int kPeakWidth = 9;
const QRectF kTrough(0.5, 0.5, kWidth - 1, kHeight - 1);
const QRectF kFill(3, 3, kWidth - 6, kHeight - 6);  // where the gold runs

// The launcher draws the trough and the bar without alpha, so both start from the colour the
// background has under them and only round their corners on top of it.
QImage Trough() {
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  image.fill(kInk);
  QPainter painter(&image);
  Smooth(painter);
  QPainterPath shape;
  shape.addRoundedRect(kTrough, 6, 6);
  painter.fillPath(shape, QColor(0x04, 0x06, 0x0a));
  painter.save();
  painter.setClipPath(shape);
  QLinearGradient shade(0, 0, 0, 7);
  shade.setColorAt(0.0, QColor(0, 0, 0, 200));
  shade.setColorAt(1.0, QColor(0, 0, 0, 0));
  painter.fillRect(kTrough, shade);
  painter.fillRect(QRectF(6, kHeight - 2.5, kWidth - 12, 1), QColor(0xff, 0xff, 0xff, 12));
  painter.restore();
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(0x26, 0x2f, 0x3d), 1));
  painter.drawPath(shape);
  return image;
}

QImage Bar() {
  QImage image = Trough();
  QPainter painter(&image);
  Smooth(painter);
  QPainterPath fill;
  fill.addRoundedRect(kFill, 4, 4);
  QLinearGradient gold(0, kFill.top(), 0, kFill.bottom());
  gold.setColorAt(0.0, QColor(0xf6, 0xdc, 0x98));
  gold.setColorAt(0.42, QColor(0xd9, 0xab, 0x52));
  gold.setColorAt(0.58, QColor(0xbf, 0x8c, 0x38));
  gold.setColorAt(1.0, QColor(0x7c, 0x55, 0x1c));
  painter.fillPath(fill, gold);
  painter.save();
  painter.setClipPath(fill);
  // Faint slanted grain, so a long bar does not look like flat paint.
  painter.setPen(QPen(QColor(0xff, 0xf2, 0xd0, 22), 3));
  for (int x = -20; x < kWidth + 20; x += 11) {
    painter.drawLine(QPointF(x, kFill.bottom()), QPointF(x + kFill.height(), kFill.top()));
  }
  painter.setPen(QPen(QColor(0xff, 0xf6, 0xe0, 140), 1));
  painter.drawLine(QPointF(kFill.left() + 3, kFill.top() + 0.5),
                   QPointF(kFill.right() - 3, kFill.top() + 0.5));
  painter.setPen(QPen(QColor(0x3a, 0x24, 0x08, 120), 1));
  painter.drawLine(QPointF(kFill.left() + 3, kFill.bottom() - 0.5),
                   QPointF(kFill.right() - 3, kFill.bottom() - 0.5));
  painter.restore();
  return image;
}

// A bright seam of light, strongest on the middle column and over the gold's height.
QImage Peak() {
  QImage image(kPeakWidth, kHeight, QImage::Format_ARGB32);
  const double middle = (kPeakWidth - 1) / 2.0;
  for (int y = 0; y < kHeight; ++y) {
    const double inside =
        std::clamp(std::min(y - kFill.top() + 1.5, kFill.bottom() + 0.5 - y) / 3.5, 0.0, 1.0);
    for (int x = 0; x < kPeakWidth; ++x) {
      const double across = std::exp(-std::pow((x - middle) / 1.7, 2));
      const double alpha = 0.92 * across * (0.25 + 0.75 * inside);
      image.setPixel(x, y, qRgba(0xff, 0xf4, 0xd6, static_cast<int>(std::lround(alpha * 255))));
    }
  }
  return image;
}

// Glass over the whole bar: a highlight on the upper half and a thin rim; mostly clear.
QImage Decoration() {
  QImage image = NewImage(kWidth, kHeight);
  QPainter painter(&image);
  Smooth(painter);
  QPainterPath glass;
  glass.addRoundedRect(QRectF(kFill.left(), kFill.top(), kFill.width(), kFill.height() * 0.5), 4,
                       4);
  QLinearGradient shine(0, kFill.top(), 0, kFill.center().y());
  shine.setColorAt(0.0, QColor(0xff, 0xff, 0xff, 46));
  shine.setColorAt(1.0, QColor(0xff, 0xff, 0xff, 6));
  painter.fillPath(glass, shine);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Faded(kGold, 0.16), 1));
  painter.drawRoundedRect(kTrough.adjusted(1, 1, -1, -1), 5, 5);
  return image;
}

}  // namespace

void AddProgressBar(Pictures& pictures) {
  pictures["form/progress.background.png"] = Trough();
  pictures["form/progress.bar.png"] = Bar();
  pictures["form/progress.peak.png"] = Peak();
  pictures["form/progress.decoration.png"] = Decoration();
}

}  // namespace skingen
