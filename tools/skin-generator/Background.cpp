#include "Background.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

#include "Layout.h"
#include "Palette.h"

namespace skingen {
namespace {

using namespace palette;

constexpr QRectF kPanelRect{126, 44, 658, 426};
constexpr double kPanelRadius = 16;
// The sky's gradient and the rim's light are measured from a little above the panel, so the
// panel's top edge does not start on their extreme tones.
constexpr double kLightTop = 26;
// Where the stars are scattered: a little wider than the panel, which trims them.
constexpr QRectF kStarField{126, 26, 670, 190};
constexpr double kSceneBottom = 306;  // the night scene ends, the controls' area begins
constexpr QRectF kInsetRect{152, 314, 605, 88};
constexpr QPointF kMoon{596, 140};
constexpr QRectF kTitleArea{150, 70, 370, 76};  // the name and its caption; no stars behind

QPainterPath PanelShape(double inset) {
  QPainterPath body;
  body.addRoundedRect(kPanelRect.adjusted(inset, inset, -inset, -inset), kPanelRadius - inset,
                      kPanelRadius - inset);
  return body.simplified();
}

// The panel's right edge is only 16 pixels from the window's; fading its shadow out there
// keeps the window from showing a hard cut where the shadow would go on.
void FadeShadowAtWindowEdge(QPainter& painter) {
  const double from = kPanelRect.right() + 4;
  const double width = layout::Place("background").width();
  QLinearGradient fade(from, 0, width, 0);
  fade.setColorAt(0.0, Qt::black);
  fade.setColorAt(1.0, Qt::transparent);
  painter.save();
  painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
  painter.fillRect(QRectF(from, 0, width, layout::Place("background").height()), fade);
  painter.restore();
}

void PaintSky(QPainter& painter) {
  QLinearGradient sky(0, kLightTop, 0, kSceneBottom);
  sky.setColorAt(0.0, QColor(0x08, 0x0c, 0x15));
  sky.setColorAt(0.45, QColor(0x11, 0x19, 0x2a));
  sky.setColorAt(1.0, QColor(0x20, 0x2b, 0x40));
  painter.fillRect(QRectF(0, 0, 800, kSceneBottom), sky);
}

void PaintMoon(QPainter& painter) {
  QRadialGradient halo(kMoon, 190);
  halo.setColorAt(0.0, QColor(0xe6, 0xc9, 0x8c, 70));
  halo.setColorAt(0.25, QColor(0xc9, 0xa7, 0x6a, 26));
  halo.setColorAt(1.0, QColor(0xc9, 0xa7, 0x6a, 0));
  painter.fillRect(QRectF(0, 0, 800, kSceneBottom), halo);
  QRadialGradient disc(kMoon + QPointF(-6, -6), 30);
  disc.setColorAt(0.0, QColor(0xfb, 0xf1, 0xda));
  disc.setColorAt(1.0, QColor(0xd9, 0xc4, 0x9a));
  painter.setPen(Qt::NoPen);
  painter.setBrush(disc);
  painter.drawEllipse(kMoon, 19, 19);
  // A few faint seas keep the disc from looking like a lamp.
  painter.setBrush(QColor(0xa8, 0x93, 0x6c, 45));
  painter.drawEllipse(kMoon + QPointF(-6, -4), 7, 5.5);
  painter.drawEllipse(kMoon + QPointF(5, 6), 5, 4);
  painter.drawEllipse(kMoon + QPointF(7, -8), 3, 2.5);
}

void PaintStars(QPainter& painter) {
  painter.setPen(Qt::NoPen);
  for (int i = 0; i < 140; ++i) {
    const double x = kStarField.left() + Hash01(i, 11) * kStarField.width();
    const double depth = std::pow(Hash01(i, 12), 1.6);
    const double y = kStarField.top() + depth * kStarField.height();
    if (std::hypot(x - kMoon.x(), y - kMoon.y()) < 42 || kTitleArea.contains(x, y)) {
      continue;
    }
    const double size = 0.45 + 0.8 * std::pow(Hash01(i, 13), 3);
    const double light = (0.25 + 0.65 * Hash01(i, 14)) * (1.0 - 0.7 * depth);
    const QColor colour = Hash01(i, 15) < 0.2 ? QColor(0xf5, 0xdf, 0xb0) : QColor(0xdc, 0xe6, 0xf5);
    painter.setBrush(Faded(colour, light));
    painter.drawEllipse(QPointF(x, y), size, size);
  }
}

// Sharp-crested mountain heights in [0, 1]: folded value noise, the broad shapes strongest.
double RidgeHeight(double x, int seed) {
  double sum = 0;
  double weight = 1;
  double total = 0;
  for (int octave = 0; octave < 4; ++octave) {
    const double n = ValueNoise(x * std::pow(2.0, octave), seed + octave * 17);
    sum += weight * (1.0 - std::abs(2.0 * n - 1.0));
    total += weight;
    weight *= 0.38;
  }
  return std::pow(sum / total, 1.8);
}

double Smoothstep(double from, double to, double x) {
  const double t = std::clamp((x - from) / (to - from), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

struct Range {
  double base;        // y of the valleys
  double height;      // how far peaks rise above them
  double wavelength;  // pixels per noise cell
  int seed;
  QColor crest;
  QColor foot;
  double leftShare;  // peaks under the title rise only this share of `height`
  QPointF crag{};    // top of a flat-topped hill with steep sides, if any

  double RidgeAt(double x) const {
    const double envelope = leftShare + (1 - leftShare) * Smoothstep(180, 460, x);
    const double ridge = base - height * envelope * RidgeHeight(x / wavelength, seed);
    if (crag.isNull()) {
      return ridge;
    }
    // Steep sides, roughened so the hill looks like rock rather than a mound.
    const double slope = std::max(0.0, std::abs(x - crag.x()) - 24);
    const double rock = 5 * RidgeHeight(x / 14, seed + 5);
    return std::min(ridge, crag.y() + 0.05 * slope * slope + rock * std::min(1.0, slope / 6));
  }
  QLinearGradient Fill() const {
    QLinearGradient fill(0, base - height, 0, kSceneBottom);
    fill.setColorAt(0.0, crest);
    fill.setColorAt(1.0, foot);
    return fill;
  }
};

const Range kFarRange{222, 100, 190, 3, QColor(0x2b, 0x38, 0x51), QColor(0x22, 0x2d, 0x42), 0.55};
// The castle's hill rises from the middle range, right of the link buttons.
const Range kMiddleRange{
    262, 62, 120, 8, QColor(0x17, 0x1f, 0x2e), QColor(0x14, 0x1b, 0x27), 0.8, QPointF(702, 200)};
const Range kNearRange{294, 32, 85, 21, QColor(0x10, 0x15, 0x1e), kPanel, 1.0};

void PaintRange(QPainter& painter, const Range& range) {
  QPainterPath path;
  path.moveTo(kPanelRect.left() - 2, kSceneBottom + 2);
  for (int x = static_cast<int>(kPanelRect.left()) - 2; x <= 800; x += 2) {
    path.lineTo(x, range.RidgeAt(x));
  }
  path.lineTo(800, kSceneBottom + 2);
  path.closeSubpath();
  painter.fillPath(path, range.Fill());
}

// Mist lying in a valley: the far ranges fade into it, which gives the scene its depth.
void PaintMist(QPainter& painter, double y, double thickness, int alpha) {
  QLinearGradient mist(0, y - thickness, 0, y + thickness);
  mist.setColorAt(0.0, QColor(0x5a, 0x6d, 0x8c, 0));
  mist.setColorAt(0.5, QColor(0x5a, 0x6d, 0x8c, alpha));
  mist.setColorAt(1.0, QColor(0x5a, 0x6d, 0x8c, 0));
  painter.fillRect(QRectF(0, y - thickness, 800, 2 * thickness), mist);
}

// A tower: an upright body with either a pointed roof or battlements.
QPainterPath Tower(double left, double width, double top, double foot, double roof) {
  QPainterPath tower;
  tower.addRect(QRectF(left, top, width, foot - top));
  if (roof > 0) {
    QPolygonF cone;
    cone << QPointF(left - 1.5, top + 0.5) << QPointF(left + width / 2, top - roof)
         << QPointF(left + width + 1.5, top + 0.5);
    tower.addPolygon(cone);
    tower.closeSubpath();
  } else {
    for (double x = left; x + 2 <= left + width + 0.1; x += 4) {
      tower.addRect(QRectF(x, top - 2.5, 2, 2.5));
    }
  }
  return tower;
}

// A keep on the ridge, in the ridge's own colour, with a few lit windows.
void PaintCastle(QPainter& painter) {
  const double x = kMiddleRange.crag.x();
  const double ground = kMiddleRange.crag.y() + 3;
  QPainterPath castle;
  castle.setFillRule(Qt::WindingFill);  // the parts overlap; overlaps must stay filled
  castle.addPath(Tower(x - 30, 56, ground - 13, kSceneBottom, 0));  // curtain wall
  castle.addPath(Tower(x - 9, 18, ground - 34, kSceneBottom, 0));   // keep
  castle.addPath(Tower(x - 24, 9, ground - 30, kSceneBottom, 11));  // west tower
  castle.addPath(Tower(x + 15, 8, ground - 25, kSceneBottom, 9));   // east tower
  castle.addPath(Tower(x - 2, 4, ground - 42, kSceneBottom, 8));    // spire over the keep
  painter.fillPath(castle.simplified(), kMiddleRange.Fill());
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0xf0, 0xc0, 0x6a, 200));
  for (const QPointF window : {QPointF(x - 3, ground - 27), QPointF(x + 2, ground - 21),
                               QPointF(x - 21, ground - 22), QPointF(x + 18, ground - 17)}) {
    painter.drawRect(QRectF(window, QSizeF(1.4, 2.2)));
  }
}

void PaintMountains(QPainter& painter) {
  PaintRange(painter, kFarRange);
  PaintMist(painter, 236, 26, 40);
  PaintRange(painter, kMiddleRange);
  PaintCastle(painter);
  PaintMist(painter, 276, 18, 26);
  PaintRange(painter, kNearRange);
}

void PaintBody(QPainter& painter) {
  QLinearGradient body(0, kSceneBottom, 0, kPanelRect.bottom());
  body.setColorAt(0.0, kPanel);
  body.setColorAt(1.0, kPanelDeep);
  painter.fillRect(QRectF(0, kSceneBottom, 800, 600 - kSceneBottom), body);
  // Darken the top of the sky a touch so the title stands clear of the stars.
  QLinearGradient hood(0, kPanelRect.top(), 0, kPanelRect.top() + 110);
  hood.setColorAt(0.0, QColor(0, 0, 0, 60));
  hood.setColorAt(1.0, QColor(0, 0, 0, 0));
  painter.fillRect(QRectF(0, 0, 800, kPanelRect.top() + 110), hood);
}

// A gold hairline that fades out at both ends, with a small diamond at its middle.
void PaintRule(QPainter& painter, double left, double right, double y, bool diamond) {
  QLinearGradient line(left, 0, right, 0);
  line.setColorAt(0.0, Faded(kGold, 0));
  line.setColorAt(0.5, Faded(kGold, 0.7));
  line.setColorAt(1.0, Faded(kGold, 0));
  painter.fillRect(QRectF(left, y, right - left, 1), line);
  painter.fillRect(QRectF(left, y + 1, right - left, 1), QColor(0, 0, 0, 90));
  if (diamond) {
    const double middle = (left + right) / 2;
    QPolygonF shape;
    shape << QPointF(middle, y - 4) << QPointF(middle + 5, y + 0.5) << QPointF(middle, y + 5)
          << QPointF(middle - 5, y + 0.5);
    painter.setPen(QPen(kGoldDeep, 1));
    painter.setBrush(kGold);
    painter.drawPolygon(shape);
  }
}

void PaintInset(QPainter& painter) {
  QPainterPath inset;
  inset.addRoundedRect(kInsetRect, 8, 8);
  // A lighter lip under the bottom edge makes the area read as sunk into the panel.
  painter.fillPath(inset.translated(0, 1), QColor(0xff, 0xff, 0xff, 16));
  painter.fillPath(inset, kInk);
  painter.save();
  painter.setClipPath(inset);
  QLinearGradient shade(0, kInsetRect.top(), 0, kInsetRect.top() + 7);
  shade.setColorAt(0.0, QColor(0, 0, 0, 150));
  shade.setColorAt(1.0, QColor(0, 0, 0, 0));
  painter.fillRect(kInsetRect, shade);
  painter.restore();
  painter.setPen(QPen(QColor(0, 0, 0, 170), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(inset);
  // A faint upright rule sets the full-check button apart from the progress bars.
  const double x = layout::Place("FullCheckBtn").left() - 9.5;
  QLinearGradient rule(0, kInsetRect.top() + 10, 0, kInsetRect.bottom() - 10);
  rule.setColorAt(0.0, Faded(kGold, 0));
  rule.setColorAt(0.5, Faded(kGold, 0.28));
  rule.setColorAt(1.0, Faded(kGold, 0));
  painter.fillRect(QRectF(x, kInsetRect.top() + 10, 1, kInsetRect.height() - 20), rule);
}

// A dark rounded socket under a group of small controls.
void PaintSocket(QPainter& painter, const QRectF& area, double radius) {
  QPainterPath socket;
  socket.addRoundedRect(area, radius, radius);
  painter.fillPath(socket.translated(0, 1), QColor(0xff, 0xff, 0xff, 14));
  painter.fillPath(socket, QColor(0x05, 0x08, 0x0c, 190));
  painter.setPen(QPen(QColor(0, 0, 0, 150), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(socket);
}

void PaintWindowBarSocket(QPainter& painter) {
  const QRectF bar = QRectF(layout::Place("MinBtn")).united(QRectF(layout::Place("CloseBtn")));
  PaintSocket(painter, bar.adjusted(-4.5, -4.5, 4.5, 4.5), 7);
}

// Gold hairlines leading the eye to the start button from both sides.
void PaintStartFlourish(QPainter& painter) {
  const QRectF start(layout::Place("StartBtn"));
  const double y = start.center().y();
  for (const double side : {-1.0, 1.0}) {
    const double near = side < 0 ? start.left() - 12 : start.right() + 12;
    const double far = near + side * 150;
    QLinearGradient line(near, 0, far, 0);
    line.setColorAt(0.0, Faded(kGold, 0.55));
    line.setColorAt(1.0, Faded(kGold, 0));
    painter.fillRect(QRectF(std::min(near, far), y, 150, 1), line);
    painter.fillRect(QRectF(std::min(near, far), y + 1, 150, 1), QColor(0, 0, 0, 80));
    QPolygonF tip;
    tip << QPointF(near, y - 3) << QPointF(near + side * 3.5, y + 0.5) << QPointF(near, y + 4)
        << QPointF(near - side * 3.5, y + 0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Faded(kGold, 0.8));
    painter.drawPolygon(tip);
  }
}

void PaintTitle(QPainter& painter) {
  const QFont font = SkinFont(38, 1.2);
  // The caps line up with the middle of the window buttons on the right.
  const QPainterPath title = TextAt("Orvane Quillmoor", font, QPointF(160, 115));
  PaintShadow(painter, title, QPointF(0, 2), 3, QColor(0, 0, 0, 230));
  PaintShadow(painter, title, QPointF(0, 0), 9, Faded(kGold, 0.22));
  const QRectF ink = title.boundingRect();
  QLinearGradient gold(0, ink.top(), 0, ink.bottom());
  gold.setColorAt(0.0, QColor(0xfb, 0xea, 0xbd));
  gold.setColorAt(0.55, kGold);
  gold.setColorAt(1.0, QColor(0xa8, 0x7b, 0x34));
  painter.setPen(QPen(QBrush(gold), 0.6));
  painter.setBrush(gold);
  painter.drawPath(title);
  // Under the name, a quiet line saying what this window is.
  const QPainterPath caption = TextAt("GAME LAUNCHER", SkinFont(11, 3.2), QPointF(163, 138));
  painter.fillPath(caption, QColor(0x9a, 0xa6, 0xb8, 200));
  const double captionEnd = caption.boundingRect().right();
  QLinearGradient tail(captionEnd + 10, 0, captionEnd + 100, 0);
  tail.setColorAt(0.0, Faded(kGold, 0.5));
  tail.setColorAt(1.0, Faded(kGold, 0));
  painter.fillRect(QRectF(captionEnd + 10, 133, 90, 1), tail);
}

void PaintPanelEdges(QPainter& painter) {
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(0, 0, 0, 200), 1.2));
  painter.drawPath(PanelShape(0.5));
  QLinearGradient rim(0, kLightTop, 0, kPanelRect.bottom());
  rim.setColorAt(0.0, Faded(kGoldLight, 0.55));
  rim.setColorAt(0.5, Faded(kGold, 0.30));
  rim.setColorAt(1.0, Faded(kGold, 0.20));
  painter.setPen(QPen(QBrush(rim), 1));
  painter.drawPath(PanelShape(1.5));
}

}  // namespace

void AddBackground(Pictures& pictures) {
  const QRect window = layout::Place("background");
  QImage image = NewImage(window.width(), window.height());
  QPainter painter(&image);
  Smooth(painter);
  const QPainterPath panel = PanelShape(0);
  PaintShadow(painter, panel, QPointF(0, 7), 7, QColor(0, 0, 0, 170));
  PaintShadow(painter, panel, QPointF(0, 1), 2, QColor(0, 0, 0, 120));
  FadeShadowAtWindowEdge(painter);
  painter.save();
  painter.setClipPath(panel);
  PaintSky(painter);
  PaintMoon(painter);
  PaintStars(painter);
  PaintMountains(painter);
  PaintBody(painter);
  PaintRule(painter, kPanelRect.left() + 30, kPanelRect.right() - 30, kSceneBottom, true);
  PaintInset(painter);
  PaintWindowBarSocket(painter);
  PaintStartFlourish(painter);
  PaintTitle(painter);
  painter.restore();
  PaintPanelEdges(painter);
  painter.end();
  pictures["pack/background.png"] = image;
}

}  // namespace skingen
