/*
 * Paints the start and full-check buttons once per language and stores each picture under the file
 * name it will have. Sizes and the frame count come from the form's controls, so the art follows
 * the layout. A start frame is built in layers (plaque, moving light, label) and then takes its
 * alpha from one shared mask, while the full-check button is a single still picture per state.
 * Hover differs from rest in colours and light strength, not in geometry, and each disabled
 * picture is derived from the resting look.
 */
#include "PackButtons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>
#include <numbers>

#include "Glyphs.h"
#include "Layout.h"
#include "Palette.h"

namespace skingen {
namespace {

using namespace palette;

// Constants built from the form at compile time: renaming either control there stops the build
// here instead of yielding a picture of the wrong size.
constexpr QRect kStart = layout::Place("StartBtn");
constexpr QRect kFullCheck = layout::Place("FullCheckBtn");
constexpr int kFrames = static_cast<int>(layout::Control("StartBtn").framesCount);

struct Language {
  QString suffix;  // "en" or "pt", as in the file names
  QString start;
  QString check;
};

// One more entry here yields a whole further set: two loops of kFrames start pictures and one
// disabled, plus three full-check pictures. The suffix must be unique, or the later language
// replaces the earlier one's pictures.
const Language kLanguages[] = {{"en", "START", "CHECK"}, {"pt", "JOGAR", "VERIFICAR"}};

// ---- Start button -------------------------------------------------------------------------

// A plaque with its corners cut at an angle.
QPainterPath Plaque(const QRectF& r, double cut) {
  // Runs clockwise from the top edge, each corner replaced by a 45-degree line. The cut must stay
  // within half the shorter side, or the edges cross over.
  QPainterPath path;
  path.moveTo(r.left() + cut, r.top());
  path.lineTo(r.right() - cut, r.top());
  path.lineTo(r.right(), r.top() + cut);
  path.lineTo(r.right(), r.bottom() - cut);
  path.lineTo(r.right() - cut, r.bottom());
  path.lineTo(r.left() + cut, r.bottom());
  path.lineTo(r.left(), r.bottom() - cut);
  path.lineTo(r.left(), r.top() + cut);
  path.closeSubpath();
  return path;
}

// The outer plaque keeps one clear pixel all round for its smoothed edge. kStartFace is computed
// from it at start-up, so it has to stay below it in this file.
const QRectF kStartOuter(1, 1, kStart.width() - 2, kStart.height() - 2);
const QRectF kStartFace = kStartOuter.adjusted(1.5, 1.5, -1.5, -1.5);

// Everything that separates one state of the button from another. Sweep and pulse are shares of
// full opacity, from 0 to 1, as they are multiplied by 255 to give an alpha.
struct StartLook {
  QColor top;
  QColor middle;
  QColor bottom;
  QColor text;
  QColor engraving;  // the light edge under the letters
  double sweep;      // strength of the light passing over the face
  double pulse;      // strength of the breathing glow
};

// At rest the glow peaks at alpha 25 (255 × 0.10, cut to a whole number) and the band at 76; the
// hovered look below reaches 45 and 114.
const StartLook kStartUp{QColor(0xe9, 0xc6, 0x78),
                         QColor(0xc4, 0x92, 0x3e),
                         QColor(0x87, 0x5c, 0x22),
                         QColor(0x2b, 0x1a, 0x07),
                         QColor(0xff, 0xe9, 0xb8, 120),
                         0.30,
                         0.10};
const StartLook kStartOver{QColor(0xfa, 0xdf, 0x98),
                           QColor(0xdc, 0xab, 0x50),
                           QColor(0x9c, 0x6c, 0x2a),
                           QColor(0x26, 0x16, 0x04),
                           QColor(0xff, 0xf1, 0xcc, 150),
                           0.45,
                           0.18};

void PaintStartFace(QPainter& painter, const StartLook& look) {
  // The dark plaque shows only as a border around the face. The face is inset 1.5 pixels but its
  // cut shrinks just from 8 to 7, which keeps the border nearly even at the corners: (3 + 7 - 8) /
  // √2, about 1.4 pixels.
  painter.fillPath(Plaque(kStartOuter, 8), QColor(0x1c, 0x12, 0x05));
  QLinearGradient face(0, kStartFace.top(), 0, kStartFace.bottom());
  face.setColorAt(0.0, look.top);
  face.setColorAt(0.48, look.middle);
  face.setColorAt(0.52, Mix(look.middle, look.bottom, 0.25));
  face.setColorAt(1.0, look.bottom);
  const QPainterPath facePath = Plaque(kStartFace, 7);
  painter.fillPath(facePath, face);
  // A bright bevel along the top edge and a dark one along the bottom.
  painter.save();
  painter.setClipPath(facePath);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(0xff, 0xf4, 0xd6, 150), 1));
  painter.drawPath(Plaque(kStartFace.adjusted(0.5, 0.5, -0.5, -0.5), 6.6));
  // The light line above runs round the whole outline, so the dark one has to come after it to
  // tone down the bottom stretch.
  painter.setPen(QPen(QColor(0x3a, 0x24, 0x08, 110), 1));
  painter.drawLine(QPointF(kStartFace.left() + 7, kStartFace.bottom() - 0.5),
                   QPointF(kStartFace.right() - 7, kStartFace.bottom() - 0.5));
  painter.restore();
}

// The light of one frame: a breathing glow behind the letters and, for most of the loop, a soft
// band of light crossing the face. Both return to their start at the end of the loop.
void PaintStartLight(QPainter& painter, const StartLook& look, int frame) {
  // Runs from 0 up to just short of 1: a frame numbered kFrames would equal frame 0, so the loop
  // closes without showing the same picture twice.
  const double t = static_cast<double>(frame) / kFrames;
  painter.save();
  painter.setClipPath(Plaque(kStartFace, 7));
  // Goes 0, 1, 0 over the loop, fullest at t = 0.5, with no jump in speed where the loop restarts.
  const double breath = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * t);
  QRadialGradient glow(kStartFace.center(), 90);
  glow.setColorAt(0.0, QColor(0xff, 0xf6, 0xe0, static_cast<int>(255 * look.pulse * breath)));
  glow.setColorAt(1.0, QColor(0xff, 0xf6, 0xe0, 0));
  painter.fillRect(kStartFace, glow);
  constexpr double kSweepShare = 0.7;  // the rest of the loop the face is still
  if (t < kSweepShare) {
    const double progress = t / kSweepShare;
    // Smoothstep: the band starts and stops gently. At t = 0.35 progress and eased are both 0.5,
    // which puts x at half the face's width.
    const double eased = progress * progress * (3 - 2 * progress);
    // The band reaches 36 pixels either side of x, so starting at -70 keeps it wholly off the face
    // in frame 0.
    const double x = -70 + eased * (kStartFace.width() + 140);
    painter.translate(x, 0);
    // Slants the band: each pixel down moves it half a pixel left. The rectangle below overshoots
    // the plaque by 10 pixels above and below so its ends stay out of sight.
    painter.shear(-0.5, 0);
    QLinearGradient band(-36, 0, 36, 0);
    const auto light = [&](double share) {
      return QColor(0xff, 0xfb, 0xee, static_cast<int>(255 * look.sweep * share));
    };
    band.setColorAt(0.0, light(0));
    band.setColorAt(0.5, light(1));
    band.setColorAt(1.0, light(0));
    painter.fillRect(QRectF(-36, -10, 72, kStartOuter.height() + 20), band);
  }
  painter.restore();
}

void PaintStartLabel(QPainter& painter, const QString& label, const StartLook& look) {
  // The engraving is the same outline one pixel lower, filled first so that only its lower edge
  // shows under the letters.
  const QPainterPath text = CentredText(label, SkinFont(21, 3.5), kStartFace);
  painter.fillPath(text.translated(0, 1), look.engraving);
  // The face is busy with light; a hairline gives the thin serif letters more weight.
  painter.setPen(QPen(look.text, 0.5));
  painter.setBrush(look.text);
  painter.drawPath(text);
}

QImage StartFrame(const QString& label, const StartLook& look, int frame) {
  QImage image = NewImage(kStart.width(), kStart.height());
  QPainter painter(&image);
  Smooth(painter);
  PaintStartFace(painter, look);
  PaintStartLight(painter, look, frame);
  PaintStartLabel(painter, label, look);
  return image;
}

// The shape alone; every frame takes its transparency from this.
QImage StartMask() {
  QImage image = NewImage(kStart.width(), kStart.height());
  QPainter painter(&image);
  Smooth(painter);
  painter.fillPath(Plaque(kStartOuter, 8), Qt::black);
  return image;
}

void AddStart(Pictures& pictures, const Language& language) {
  // The mask does not depend on language, look or frame, so one serves the whole loop and the
  // outline cannot flicker between frames.
  const QImage mask = StartMask();
  const QString pack = "pack/start-";
  for (int frame = 0; frame < kFrames; ++frame) {
    // Frame numbers are padded to two digits, as in frame07.png. The preview looks up frame00 of
    // the English resting loop by its full name and throws if it is absent, so change both
    // together.
    const QString file = QString("/frame%1.png").arg(frame, 2, 10, QChar('0'));
    pictures[pack + "up-" + language.suffix + file] =
        WithAlphaOf(StartFrame(language.start, kStartUp, frame), mask);
    pictures[pack + "over-" + language.suffix + file] =
        WithAlphaOf(StartFrame(language.start, kStartOver, frame), mask);
  }
  // Disabled: the resting face without its light, greyed.
  StartLook still = kStartUp;
  // With both strengths at zero the glow and band are painted fully transparent, whichever frame
  // is asked for.
  still.sweep = 0;
  still.pulse = 0;
  pictures[pack + "disabled-" + language.suffix + ".png"] =
      Disabled(StartFrame(language.start, still, 0));
}

// ---- Full-check button --------------------------------------------------------------------

enum class Highlight { kNone, kHover };

// The label in the largest size up to 11 pixels that fits the button's width.
QPainterPath FittedLabel(const QString& label, const QRectF& box) {
  // Tries 11 down to 7, with the second font value falling from 1.6 to 0.6 below size 10 to save
  // width. Size 6 is the last resort and is returned unmeasured, so a very long label can still
  // overrun the box.
  for (int size = 11; size > 6; --size) {
    QPainterPath text = CentredText(label, SkinFont(size, size >= 10 ? 1.6 : 0.6), box);
    if (text.boundingRect().width() <= box.width()) {
      return text;
    }
  }
  return CentredText(label, SkinFont(6), box);
}

QImage FullCheck(const QString& label, Highlight highlight) {
  const bool hover = highlight == Highlight::kHover;
  QImage image = NewImage(kFullCheck.width(), kFullCheck.height());
  QPainter painter(&image);
  Smooth(painter);
  const QRectF plate(1, 1, image.width() - 2, image.height() - 2);
  QPainterPath shape;
  shape.addRoundedRect(plate, 8, 8);
  QLinearGradient face(0, plate.top(), 0, plate.bottom());
  face.setColorAt(0.0, hover ? QColor(0x35, 0x40, 0x55) : QColor(0x27, 0x30, 0x41));
  face.setColorAt(1.0, hover ? QColor(0x1d, 0x24, 0x31) : QColor(0x15, 0x1b, 0x25));
  painter.fillPath(shape, face);
  painter.save();
  painter.setClipPath(shape);
  if (hover) {
    // Warm light rising from under the icon.
    QRadialGradient warmth(QPointF(plate.center().x(), 30), 38);
    warmth.setColorAt(0.0, Faded(kGold, 0.28));
    warmth.setColorAt(1.0, Faded(kGold, 0));
    painter.fillRect(plate, warmth);
  }
  painter.setPen(QPen(QColor(0xff, 0xff, 0xff, hover ? 40 : 24), 1));
  painter.drawLine(QPointF(plate.left() + 7, plate.top() + 1.5),
                   QPointF(plate.right() - 7, plate.top() + 1.5));
  painter.restore();
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Faded(hover ? kGoldLight : kGold, hover ? 0.85 : 0.55), 1));
  // Half a pixel in, with the radius cut from 8 to 7.5, the one-pixel stroke lies just inside the
  // plate's edge.
  painter.drawRoundedRect(plate.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);

  const QColor ink = hover ? kGoldLight : kGold;
  // The glyph gets its own layer because glyphs may erase what is beneath them, which here would
  // be the plate. The layer also supplies the shadow, and the inner block ends its painter before
  // the image is read.
  QImage icon = NewImage(image.width(), image.height());
  {
    QPainter iconPainter(&icon);
    Smooth(iconPainter);
    DrawShieldCheck(iconPainter, QPointF(plate.center().x(), 29), 30, ink);
  }
  painter.drawImage(0, 1, Tinted(Blurred(icon, 1), QColor(0, 0, 0, 200)));
  painter.drawImage(0, 0, icon);
  // Leaves 4 pixels free at each side of the plate; the label sits in the strip from y = 53 to 66,
  // below the icon.
  const QPainterPath text = FittedLabel(label, QRectF(plate.left() + 4, 53, plate.width() - 8, 13));
  painter.fillPath(text.translated(0, 1), QColor(0, 0, 0, 160));
  painter.fillPath(text, hover ? kIvory : QColor(0xd8, 0xd2, 0xc2));
  return image;
}

void AddFullCheck(Pictures& pictures, const Language& language) {
  const QString prefix = "pack/fullcheck-";
  const QString suffix = "-" + language.suffix + ".png";
  // Kept in a variable because the disabled picture is made from this same image.
  const QImage up = FullCheck(language.check, Highlight::kNone);
  pictures[prefix + "up" + suffix] = up;
  pictures[prefix + "over" + suffix] = FullCheck(language.check, Highlight::kHover);
  pictures[prefix + "disabled" + suffix] = Disabled(up);
}

}  // namespace

void AddPackButtons(Pictures& pictures) {
  for (const Language& language : kLanguages) {
    AddStart(pictures, language);
    AddFullCheck(pictures, language);
  }
}

}  // namespace skingen
