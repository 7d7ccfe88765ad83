#include "Icon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>

#include "Glyphs.h"
#include "Palette.h"

namespace skingen {
namespace {

using namespace palette;

constexpr int kSize = 256;
// The medallion sits a little above the middle, leaving room for its shadow below.
constexpr QPointF kCentre{128, 124};
constexpr double kRadius = 117;
// The ring is broader than on the link buttons so it still shows as a gold edge at 16 pixels.
constexpr double kRing = 18;
constexpr double kFace = kRadius - kRing;
constexpr double kQuillSize = 156;
constexpr double kQuillAngle = 38;  // DrawQuill's slant, in degrees from upright

QPainterPath Disc(double radius) {
  QPainterPath disc;
  disc.addEllipse(kCentre, radius, radius);
  return disc;
}

QLinearGradient Vertical(double top, double bottom) {
  return QLinearGradient(0, kCentre.y() - top, 0, kCentre.y() + bottom);
}

void PaintRing(QPainter& painter) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x12, 0x0c, 0x04));
  painter.drawPath(Disc(kRadius));
  // The outer band lit from above, the inner bevel from below: a rim standing up from the face.
  QLinearGradient outer = Vertical(kRadius, kRadius);
  outer.setColorAt(0.0, kGoldLight);
  outer.setColorAt(0.45, kGold);
  outer.setColorAt(1.0, kGoldDark);
  painter.setBrush(outer);
  painter.drawPath(Disc(kRadius - 2));
  const double bevel = kFace + kRing * 0.42;
  QLinearGradient inner = Vertical(bevel, bevel);
  inner.setColorAt(0.0, kGoldDark);
  inner.setColorAt(0.55, kGold);
  inner.setColorAt(1.0, Mix(kGold, kGoldLight, 0.6));
  painter.setBrush(inner);
  painter.drawPath(Disc(bevel));
  // A fine groove between the two, and a glint along the top of the outer edge.
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Faded(kGoldDeep, 0.55), 1.2));
  painter.drawEllipse(kCentre, bevel + 0.6, bevel + 0.6);
  QLinearGradient glint = Vertical(kRadius, 0);
  glint.setColorAt(0.0, Faded(kIvory, 0.85));
  glint.setColorAt(0.6, Faded(kIvory, 0.0));
  painter.setPen(QPen(QBrush(glint), 1.6));
  painter.drawEllipse(kCentre, kRadius - 3.2, kRadius - 3.2);
}

// A few faint stars, kept clear of the rim and of the band the quill lies in.
void PaintStars(QPainter& painter) {
  const double angle = qDegreesToRadians(kQuillAngle);
  const QPointF along(std::sin(angle), -std::cos(angle));
  painter.setPen(Qt::NoPen);
  int placed = 0;
  for (int i = 0; placed < 9 && i < 200; ++i) {
    const QPointF spot(kCentre.x() + (Hash01(i, 71) * 2 - 1) * kFace,
                       kCentre.y() + (Hash01(i, 72) * 2 - 1) * kFace);
    const QPointF offset = spot - kCentre;
    const double fromCentre = std::hypot(offset.x(), offset.y());
    const double fromQuill = std::abs(offset.x() * along.y() - offset.y() * along.x());
    if (fromCentre > kFace - 14 || fromQuill < 46) {
      continue;
    }
    const double light = Hash01(i, 73);
    painter.setBrush(Faded(kIvory, 0.2 + light * 0.4));
    const double r = 0.7 + light * 0.9;
    painter.drawEllipse(spot, r, r);
    ++placed;
  }
}

void PaintFace(QPainter& painter) {
  QRadialGradient face(kCentre + QPointF(-24, -38), kFace * 1.6);
  face.setColorAt(0.0, QColor(0x2c, 0x37, 0x4a));
  face.setColorAt(0.55, QColor(0x16, 0x1d, 0x29));
  face.setColorAt(1.0, QColor(0x0b, 0x0f, 0x16));
  painter.setPen(QPen(QColor(0x2a, 0x1c, 0x08), 2));
  painter.setBrush(face);
  painter.drawPath(Disc(kFace));
  painter.save();
  painter.setClipPath(Disc(kFace - 1));
  PaintStars(painter);
  // The rim casts a soft shadow over the top of the face.
  QImage shade = NewImage(kSize, kSize);
  {
    QPainter shadePainter(&shade);
    Smooth(shadePainter);
    shadePainter.fillRect(shade.rect(), QColor(0, 0, 0, 150));
    shadePainter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    shadePainter.fillPath(Disc(kFace).translated(0, 7), Qt::black);
  }
  painter.drawImage(0, 0, Blurred(shade, 4));
  painter.restore();
}

void PaintQuill(QPainter& painter) {
  QImage quill = NewImage(kSize, kSize);
  {
    QPainter quillPainter(&quill);
    Smooth(quillPainter);
    DrawQuill(quillPainter, kCentre, kQuillSize, Qt::white);
    // Gold along the feather: bright at the tip, deeper toward the nib.
    const double angle = qDegreesToRadians(kQuillAngle);
    const QPointF along(std::sin(angle), -std::cos(angle));
    QLinearGradient gold(kCentre + along * kQuillSize * 0.56, kCentre - along * kQuillSize * 0.52);
    gold.setColorAt(0.0, QColor(0xfb, 0xea, 0xbc));
    gold.setColorAt(0.45, QColor(0xec, 0xd0, 0x8e));
    gold.setColorAt(1.0, QColor(0xc0, 0x8e, 0x40));
    quillPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    quillPainter.fillRect(quill.rect(), gold);
  }
  painter.drawImage(3, 5, Tinted(Blurred(quill, 4), QColor(0, 0, 0, 210)));
  painter.drawImage(0, 0, quill);
}

QImage Icon() {
  QImage image = NewImage(kSize, kSize);
  QPainter painter(&image);
  Smooth(painter);
  PaintShadow(painter, Disc(kRadius), QPointF(0, 4), 3, QColor(0, 0, 0, 150));
  PaintRing(painter);
  PaintFace(painter);
  PaintQuill(painter);
  return image;
}

}  // namespace

void AddIcon(Pictures& pictures) {
  pictures["icon.png"] = Icon();
}

}  // namespace skingen
