/*
 * Paints the window buttons, round link buttons and language tags in four states and stores each
 * picture in the map under its output path. AddFormButtons pairs every control name with a paint
 * function; AddControl and AddPackControl call that function once per state and build the key. The
 * medallions and tags go through WithGreyedDisabled, which derives the disabled picture from the
 * resting one, while WindowButton has disabled colours of its own. Sizes come from the layout, and
 * the tags need the skin font loaded beforehand.
 */
#include "FormButtons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <functional>

#include "Glyphs.h"
#include "Layout.h"
#include "Palette.h"

namespace skingen {
namespace {

using namespace palette;

enum class State { kUp, kOver, kDown, kDisabled };

// Both Add functions loop over this list, so a state missing here gets no picture. A new state
// also needs a name in StateName and a case in WindowButton.
constexpr State kStates[] = {State::kUp, State::kOver, State::kDown, State::kDisabled};

// The result becomes part of the file name, so changing a word here renames the pictures.
QString StateName(State state) {
  switch (state) {
    case State::kUp:
      return "up";
    case State::kOver:
      return "over";
    case State::kDown:
      return "down";
    case State::kDisabled:
      return "disabled";
  }
  return {};
}

// A pressed control's face and symbol move down by this much.
double PressShift(State state) {
  return state == State::kDown ? 1 : 0;
}

// Draws `glyph` on a layer of its own (it may cut holes) with a soft dark shadow under it.
void PaintGlyph(QPainter& painter, QSize size, Glyph glyph, QPointF centre, double extent,
                const QColor& ink) {
  QImage layer = NewImage(size.width(), size.height());
  {
    // The inner scope ends this painter before the layer is read below.
    QPainter layerPainter(&layer);
    Smooth(layerPainter);
    glyph(layerPainter, centre, extent, ink);
  }
  // The shadow goes down first, one pixel lower. Blurring spreads the glyph's alpha and Tinted
  // then turns whatever colour is there into translucent black, so cut holes are softened in the
  // shadow too.
  painter.drawImage(0, 1, Tinted(Blurred(layer, 1), QColor(0, 0, 0, 190)));
  painter.drawImage(0, 0, layer);
}

// ---- Round link buttons -------------------------------------------------------------------

constexpr double kMedallionRadius = 23;

// Paints from back to front: shadow, hover glow, ring, face, inner shadow, glyph. The centre's
// height is fixed at 29, so the ring spans y 6 to 52, or 7 to 53 when pressed, whatever height
// `size` has. Disabled has no look of its own here and would come out like the resting state,
// which is why the caller wraps this function.
QImage Medallion(QSize size, Glyph glyph, double glyphSize, State state) {
  QImage image = NewImage(size.width(), size.height());
  QPainter painter(&image);
  Smooth(painter);
  const QPointF centre(size.width() / 2.0, 29 + PressShift(state));
  QPainterPath disc;
  disc.addEllipse(centre, kMedallionRadius, kMedallionRadius);
  // A pressed button has a shorter, tighter shadow, so it seems to sit closer to the panel.
  PaintShadow(painter, disc, QPointF(0, state == State::kDown ? 1 : 3),
              state == State::kDown ? 2 : 3, QColor(0, 0, 0, 200));
  if (state == State::kOver) {
    // The ring and face cover the middle of this glow, leaving only the part that spreads past the
    // rim.
    PaintShadow(painter, disc, QPointF(0, 0), 3, Faded(kGold, 0.55));
  }
  // A gold ring, lit from above.
  const bool over = state == State::kOver;
  // Gradient coordinates are absolute, so they are taken from the centre and move down with a
  // pressed button.
  QLinearGradient ring(0, centre.y() - kMedallionRadius, 0, centre.y() + kMedallionRadius);
  ring.setColorAt(0.0, over ? QColor(0xff, 0xec, 0xb8) : kGoldLight);
  ring.setColorAt(0.5, over ? QColor(0xe2, 0xb4, 0x5c) : kGold);
  ring.setColorAt(1.0, over ? QColor(0x9a, 0x70, 0x30) : kGoldDark);
  painter.setPen(QPen(QColor(0x12, 0x0c, 0x04), 1));
  painter.setBrush(ring);
  // Half a pixel less than the radius, so the outer edge of the 1 pixel outline lands exactly on
  // it.
  painter.drawEllipse(centre, kMedallionRadius - 0.5, kMedallionRadius - 0.5);
  // The dark face inside the ring, lit a little from above-left.
  const double inner = kMedallionRadius - 3;
  // The gradient's radius is 32 around a point about 9.4 from the centre. The farthest rim is then
  // some 29.4 away, so the face darkens right to its edge without a flat band.
  QRadialGradient face(centre + QPointF(-5, -8), inner * 1.6);
  const bool down = state == State::kDown;
  face.setColorAt(0.0, over   ? QColor(0x3a, 0x47, 0x5e)
                       : down ? QColor(0x1a, 0x21, 0x2d)
                              : QColor(0x2c, 0x37, 0x4a));
  face.setColorAt(1.0, down ? QColor(0x08, 0x0b, 0x10) : QColor(0x0e, 0x13, 0x1b));
  painter.setPen(QPen(QColor(0x2a, 0x1c, 0x08), 1));
  painter.setBrush(face);
  painter.drawEllipse(centre, inner, inner);
  // Inner shadow under the ring's top edge.
  painter.save();
  QPainterPath faceShape;
  faceShape.addEllipse(centre, inner - 0.5, inner - 0.5);
  // The clip turns the next ring into a crescent. Measured from the centre, its 3 pixel stroke
  // covers 17 to 20 at the top, of which 17 to 19.5 shows; at the bottom it covers 20 to 23, all
  // outside the clip.
  painter.setClipPath(faceShape);
  painter.setPen(QPen(QColor(0, 0, 0, down ? 140 : 90), 3));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(centre + QPointF(0, 1.5), inner, inner);
  painter.restore();
  const QColor ink = over   ? QColor(0xff, 0xf0, 0xc8)
                     : down ? QColor(0xd6, 0xb2, 0x68)
                            : QColor(0xec, 0xd0, 0x8e);
  PaintGlyph(painter, size, glyph, centre, glyphSize, ink);
  return image;
}

// ---- Window buttons (minimise, close) -----------------------------------------------------

enum class Danger { kNo, kYes };  // close turns red under the pointer

// The plate stays in place in every state; only the colours and the symbol's position change. The
// colours set before the switch are the resting look, so kUp has nothing to do.
QImage WindowButton(QSize size, Glyph glyph, double glyphSize, Danger danger, State state) {
  QImage image = NewImage(size.width(), size.height());
  QPainter painter(&image);
  Smooth(painter);
  // The half pixel inset centres the 1 pixel border on whole pixels, which keeps its straight
  // sides sharp.
  const QRectF plate(0.5, 0.5, size.width() - 1, size.height() - 1);
  QColor top(0x25, 0x2f, 0x3f);
  QColor bottom(0x18, 0x1f, 0x2a);
  QColor border(0x3b, 0x47, 0x5a);
  QColor ink = kSteel;
  switch (state) {
    case State::kUp:
      break;
    case State::kOver:
      if (danger == Danger::kYes) {
        top = QColor(0x86, 0x33, 0x28);
        bottom = QColor(0x5c, 0x1e, 0x17);
        border = QColor(0xc2, 0x6a, 0x52);
        ink = QColor(0xfb, 0xee, 0xe2);
      } else {
        top = QColor(0x33, 0x3f, 0x53);
        bottom = QColor(0x22, 0x2b, 0x3a);
        border = Faded(kGold, 0.8);
        ink = kGoldLight;
      }
      break;
    case State::kDown:
      top = QColor(0x0e, 0x13, 0x1a);
      bottom = QColor(0x16, 0x1c, 0x26);
      border = QColor(0x2a, 0x33, 0x42);
      ink = danger == Danger::kYes ? QColor(0xe0, 0x8a, 0x74) : kGold;
      break;
    // Drawn directly rather than greyed afterwards, so this function is passed to AddControl
    // without WithGreyedDisabled.
    case State::kDisabled:
      top = QColor(0x1a, 0x20, 0x29);
      bottom = QColor(0x15, 0x1a, 0x22);
      border = QColor(0x27, 0x2e, 0x3a);
      ink = QColor(0x4c, 0x55, 0x63);
      break;
  }
  QLinearGradient face(0, plate.top(), 0, plate.bottom());
  face.setColorAt(0.0, top);
  face.setColorAt(1.0, bottom);
  painter.setPen(QPen(border, 1));
  painter.setBrush(face);
  painter.drawRoundedRect(plate, 4, 4);
  // A faint highlight just below the top border, held 4 pixels in at both ends to stay clear of
  // the rounded corners. Pressed and disabled plates go without it and look flat.
  if (state == State::kUp || state == State::kOver) {
    painter.setPen(QPen(QColor(0xff, 0xff, 0xff, 22), 1));
    painter.drawLine(QPointF(plate.left() + 4, 1.5), QPointF(plate.right() - 4, 1.5));
  }
  const QPointF centre(size.width() / 2.0, size.height() / 2.0 + PressShift(state));
  PaintGlyph(painter, size, glyph, centre, glyphSize, ink);
  return image;
}

// Minimise sits its bar low, where a window would fold down to.
void DrawLowDash(QPainter& painter, QPointF centre, double size, const QColor& ink) {
  // The drop is a fixed 3 pixels and does not scale with `size`.
  DrawDash(painter, centre + QPointF(0, 3), size, ink);
}

// ---- Language tags ------------------------------------------------------------------------

// The tag's face: a field in the language's colours, drawn into `face`.
using TagField = std::function<void(QPainter& painter, const QRectF& face)>;

void EnglishField(QPainter& painter, const QRectF& face) {
  QLinearGradient navy(0, face.top(), 0, face.bottom());
  navy.setColorAt(0.0, QColor(0x2c, 0x4a, 0x80));
  navy.setColorAt(1.0, QColor(0x17, 0x2b, 0x52));
  painter.fillRect(face, navy);
  // A red and white stripe at the foot, like the edge of a pennant.
  painter.fillRect(QRectF(face.left(), face.bottom() - 2.5, face.width(), 1),
                   QColor(0xe8, 0xe4, 0xdc, 170));
  // Together the stripes take the lowest 2.5 pixels: 1 of white, then 1.5 of red down to the edge.
  painter.fillRect(QRectF(face.left(), face.bottom() - 1.5, face.width(), 1.5),
                   QColor(0xb0, 0x2e, 0x34));
}

void PortugueseField(QPainter& painter, const QRectF& face) {
  // The narrow left field takes 34 percent: a face 20 wide splits at 6.8. The right field is
  // measured from the same split, so the two meet without a gap.
  const double split = face.left() + face.width() * 0.34;
  painter.fillRect(QRectF(face.left(), face.top(), split - face.left(), face.height()),
                   QColor(0x1b, 0x63, 0x3e));
  painter.fillRect(QRectF(split, face.top(), face.right() - split, face.height()),
                   QColor(0xa8, 0x26, 0x2a));
  // A thin gold seam where the two colours meet.
  painter.fillRect(QRectF(split - 0.5, face.top(), 1, face.height()), QColor(0xe8, 0xc0, 0x5a));
}

// The field and its lighting are painted inside a rounded clip; the text and border follow once
// the clip is gone. `codeOnRight` moves the letters away from a narrow field on the left.
QImage LanguageTag(QSize size, const QString& code, const TagField& field, bool codeOnRight,
                   State state) {
  QImage image = NewImage(size.width(), size.height());
  QPainter painter(&image);
  Smooth(painter);
  const QRectF outer(0, 0, size.width(), size.height());
  QPainterPath shape;
  shape.addRoundedRect(outer, 2.5, 2.5);
  painter.save();
  painter.setClipPath(shape);
  field(painter, outer);
  // Light from above, shade below; pressed tags are darker all over.
  QLinearGradient sheen(0, 0, 0, size.height());
  sheen.setColorAt(0.0, QColor(0xff, 0xff, 0xff, state == State::kOver ? 70 : 45));
  sheen.setColorAt(0.5, QColor(0xff, 0xff, 0xff, 0));
  sheen.setColorAt(1.0, QColor(0, 0, 0, 60));
  painter.fillRect(outer, sheen);
  if (state == State::kDown) {
    painter.fillRect(outer, QColor(0, 0, 0, 90));
  }
  painter.restore();
  // Both boxes are fixed in pixels and do not follow `size`: the right one spans x 6.5 to 19, the
  // left one 1 to 18.
  const QRectF textBox = codeOnRight ? QRectF(6.5, 1, 12.5, 10) : QRectF(1, 0.5, 17, 10);
  // CentredText rounds the vertical shift, so the half pixel for a pressed tag moves the letters
  // by a whole pixel or not at all.
  const QPainterPath text =
      CentredText(code, SkinFont(9, 0.4), textBox.translated(0, PressShift(state) * 0.5));
  const QColor ink = state == State::kOver ? QColor(0xff, 0xf3, 0xd2) : kIvory;
  painter.fillPath(text.translated(0, 0.8), QColor(0, 0, 0, 200));
  // Thin letters at this size wash out; a hairline round them gives them body.
  painter.setPen(QPen(ink, 0.35));
  painter.setBrush(ink);
  painter.drawPath(text);
  // Without clearing the brush, the border's rectangle would be filled with ink over the whole
  // tag.
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(state == State::kOver ? kGoldLight : QColor(0, 0, 0, 200), 1));
  painter.drawRoundedRect(outer.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
  return image;
}

// ---- All controls -------------------------------------------------------------------------

using Painter = std::function<QImage(State)>;

// A control called "CloseBtn" yields "form/CloseBtn.up.png" and so on. An entry already under that
// key is replaced.
void AddControl(Pictures& pictures, const QString& name, const Painter& paint) {
  for (const State state : kStates) {
    pictures["form/" + name + "." + StateName(state) + ".png"] = paint(state);
  }
}

// The language tags live in the image pack (skin::kLanguageButtons), read only when they are
// shown.
void AddPackControl(Pictures& pictures, const QString& prefix, const Painter& paint) {
  // The prefix brings its own closing hyphen: "language-en-" becomes "pack/language-en-over.png".
  for (const State state : kStates) {
    pictures["pack/" + prefix + StateName(state) + ".png"] = paint(state);
  }
}

// Disabled is always the resting picture greyed, so every control fades the same way.
Painter WithGreyedDisabled(Painter paint) {
  // `paint` is captured by copy because the returned function outlives this call. The wrapped
  // painter is never asked for kDisabled.
  return [paint](State state) {
    return state == State::kDisabled ? Disabled(paint(State::kUp)) : paint(state);
  };
}

}  // namespace

void AddFormButtons(Pictures& pictures) {
  AddControl(pictures, "CloseBtn", [](State s) {
    return WindowButton(layout::Place("CloseBtn").size(), DrawCross, 8, Danger::kYes, s);
  });
  AddControl(pictures, "MinBtn", [](State s) {
    return WindowButton(layout::Place("MinBtn").size(), DrawLowDash, 10, Danger::kNo, s);
  });
  // `pictures` is held by reference, which is fine as this helper is used only inside the
  // function; the inner lambda copies the size and glyph.
  const auto medallion = [&pictures](const char* control, Glyph glyph, double glyphSize) {
    const QSize size = layout::Place(control).size();
    AddControl(pictures, control,
               WithGreyedDisabled([=](State s) { return Medallion(size, glyph, glyphSize, s); }));
  };
  medallion("WebsiteBtn", DrawGlobe, 23);
  medallion("LbBtn", DrawChatBubble, 23);
  medallion("FbBtn", DrawPageF, 23);
  medallion("CpBtn", DrawClapperboard, 23);
  medallion("ForumBtn", DrawQuill, 24);
  AddPackControl(pictures, "language-en-", WithGreyedDisabled([](State s) {
                   return LanguageTag(layout::Place("engBtn").size(), "EN", EnglishField, false, s);
                 }));
  AddPackControl(pictures, "language-pt-", WithGreyedDisabled([](State s) {
                   return LanguageTag(layout::Place("secondlangBtn").size(), "PT", PortugueseField,
                                      true, s);
                 }));
}

}  // namespace skingen
