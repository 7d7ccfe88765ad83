/*
 * Draws the button symbols as vector shapes in one ink colour, placed by a centre and scaled by a
 * nominal size. Every glyph restores the painter's state before it returns, so pen, brush, clip
 * and blend mode do not leak to the caller. Several first fill a silhouette and then erase details
 * from it through StartCutting. Erasing removes whatever lies beneath, so those glyphs belong on a
 * transparent layer of their own, which is then drawn over the background.
 */
#include "Glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace skingen {
namespace {

// Round caps reach half the pen width past each end, so strokes come out longer than their
// coordinates.
QPen RoundPen(const QColor& ink, double width) {
  return QPen(ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Switches the painter to erasing: whatever is drawn next punches through the glyph.
void StartCutting(QPainter& painter) {
  // In this mode only the alpha of the drawn shape counts, so the opaque black used by the glyphs
  // erases completely and never shows as colour. The mode lasts until the caller's
  // painter.restore().
  painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
}

}  // namespace

void DrawGlobe(QPainter& painter, QPointF centre, double size, const QColor& ink) {
  painter.save();
  const double r = size / 2;
  const double line = size * 0.075;
  painter.setBrush(Qt::NoBrush);
  painter.setPen(RoundPen(ink, line));
  // Pulled in by half the line width, so the outer edge of the rim lies exactly at `r`.
  painter.drawEllipse(centre, r - line / 2, r - line / 2);
  QPainterPath inside;
  inside.addEllipse(centre, r - line / 2, r - line / 2);
  // The clip runs along the middle of the rim's stroke, so the meridian and the equator, which
  // both reach out to `r`, end under the rim instead of poking through it.
  painter.setClipPath(inside);
  painter.setPen(RoundPen(ink, line * 0.8));
  painter.drawEllipse(centre, r * 0.44, r);
  painter.drawLine(QPointF(centre.x() - r, centre.y()), QPointF(centre.x() + r, centre.y()));
  painter.restore();
}

void DrawChatBubble(QPainter& painter, QPointF centre, double size, const QColor& ink) {
  painter.save();
  // The body sits high to leave room for the tail: it spans -0.40 to 0.26 of the size around the
  // centre, and the tail reaches down to 0.50.
  const QRectF body(centre.x() - size * 0.48, centre.y() - size * 0.40, size * 0.96, size * 0.66);
  QPainterPath bubble;
  bubble.addRoundedRect(body, size * 0.24, size * 0.24);
  QPainterPath tail;
  // The tail starts a tenth of the size inside the body, so the two shapes overlap and leave no
  // gap.
  tail.moveTo(body.left() + size * 0.16, body.bottom() - size * 0.1);
  tail.lineTo(body.left() + size * 0.48, body.bottom() - size * 0.1);
  tail.quadTo(body.left() + size * 0.34, body.bottom() + size * 0.14, body.left() + size * 0.10,
              body.bottom() + size * 0.24);
  tail.quadTo(body.left() + size * 0.18, body.bottom() + size * 0.10, body.left() + size * 0.16,
              body.bottom() - size * 0.1);
  painter.setPen(Qt::NoPen);
  painter.setBrush(ink);
  // A true union is needed: simply adding the tail to the same path would, under the default
  // odd-even fill, leave a hole where the shapes overlap.
  painter.drawPath(bubble.united(tail));
  StartCutting(painter);
  painter.setBrush(Qt::black);
  // Three dots at -0.24, 0 and 0.24 of the size. Each is 0.15 across, so 0.09 of solid bubble
  // remains between neighbours.
  for (int i = -1; i <= 1; ++i) {
    painter.drawEllipse(QPointF(body.center().x() + i * size * 0.24, body.center().y()),
                        size * 0.075, size * 0.075);
  }
  painter.restore();
}

void DrawPageF(QPainter& painter, QPointF centre, double size, const QColor& ink) {
  painter.save();
  // A sheet with a folded corner, and a script "f" written on it.
  const double w = size * 0.74;
  const double h = size * 0.92;
  const double fold = size * 0.26;
  const QRectF sheet(centre.x() - w / 2, centre.y() - h / 2, w, h);
  QPainterPath outline;
  // The outline runs round the sheet and closes with a diagonal from below the fold back to the
  // top edge, which slices off the corner.
  outline.moveTo(sheet.right() - fold, sheet.top());
  outline.lineTo(sheet.left(), sheet.top());
  outline.lineTo(sheet.left(), sheet.bottom());
  outline.lineTo(sheet.right(), sheet.bottom());
  outline.lineTo(sheet.right(), sheet.top() + fold);
  outline.closeSubpath();
  painter.setPen(Qt::NoPen);
  painter.setBrush(ink);
  painter.drawPath(outline);
  StartCutting(painter);
  // The folded flap: its two inner edges cut as hairlines.
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Qt::black, size * 0.05, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  // The ends run 1 pixel past the sheet so that the cuts go right through its edges.
  painter.drawPolyline(QPolygonF{QPointF(sheet.right() - fold, sheet.top() - 1),
                                 QPointF(sheet.right() - fold, sheet.top() + fold),
                                 QPointF(sheet.right() + 1, sheet.top() + fold)});
  // The letter, as strokes cut out of the sheet, kept clear of the flap.
  const double stroke = size * 0.1;
  const double x = centre.x() - size * 0.07;
  QPainterPath letter;
  // The stem leans slightly right as it rises, then curves into the hook. Its foot stops 0.13 of
  // the size above the lower edge; the round cap takes 0.05 of that, leaving a solid strip of
  // 0.08.
  letter.moveTo(x - size * 0.02, sheet.bottom() - size * 0.13);
  letter.lineTo(x, centre.y() - size * 0.1);
  letter.cubicTo(x + size * 0.01, centre.y() - size * 0.27, x + size * 0.09,
                 centre.y() - size * 0.29, x + size * 0.13, centre.y() - size * 0.26);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(RoundPen(Qt::black, stroke));
  painter.drawPath(letter);
  painter.drawLine(QPointF(x - size * 0.12, centre.y() + size * 0.02),
                   QPointF(x + size * 0.14, centre.y() + size * 0.02));
  painter.restore();
}

void DrawClapperboard(QPainter& painter, QPointF centre, double size, const QColor& ink) {
  painter.save();
  const double s = size;
  // The slate, with a striped band along its top edge.
  const QRectF board(centre.x() - 0.43 * s, centre.y() - 0.10 * s, 0.86 * s, 0.56 * s);
  const QRectF band(board.left(), board.top(), board.width(), 0.17 * s);
  painter.setPen(Qt::NoPen);
  painter.setBrush(ink);
  painter.drawRoundedRect(board, 0.07 * s, 0.07 * s);
  // The clapper, open: hinged at the slate's top-left corner, tilted up.
  const QPointF hinge(board.left(), board.top() - 0.05 * s);
  // Given in the hinge's own coordinates, with the lower left corner at the origin, so that the
  // rotation swings the bar about the hinge.
  const QRectF clapper(0, -0.17 * s, board.width(), 0.17 * s);
  // Negative degrees turn anticlockwise on screen and lift the free end. At size 23 the bar is
  // 19.8 long and its end rises by about 5.8 pixels.
  const double tilt = -17;
  painter.save();
  painter.translate(hinge);
  painter.rotate(tilt);
  painter.drawRoundedRect(clapper, 0.035 * s, 0.035 * s);
  painter.restore();
  // Both bars must be filled before this point, since everything drawn from here to the final
  // restore erases.
  StartCutting(painter);
  painter.setBrush(Qt::black);
  // Slanted stripes across the band and the clapper, leaning opposite ways, as on a real one.
  auto stripes = [&](const QRectF& bar, double lean) {
    const double width = 0.09 * s;
    for (int i = 0; i < 3; ++i) {
      const double x = bar.left() + 0.16 * s + i * 0.25 * s;
      painter.drawPolygon(QPolygonF{QPointF(x, bar.bottom()), QPointF(x + width, bar.bottom()),
                                    QPointF(x + width + lean, bar.top()),
                                    QPointF(x + lean, bar.top())});
    }
  };
  stripes(band, 0.1 * s);
  // The line under the band, where the clapper's shadow would fall.
  painter.drawRect(QRectF(board.left(), band.bottom(), board.width(), 0.05 * s));
  // The clapper's transform was dropped after it was filled, so it is set again to line the
  // stripes up. Saving here carries the erasing mode along.
  painter.save();
  painter.translate(hinge);
  painter.rotate(tilt);
  stripes(clapper, -0.1 * s);
  painter.restore();
  painter.restore();
}

void DrawQuill(QPainter& painter, QPointF centre, double size, const QColor& ink) {
  painter.save();
  // Moving first and rotating second turns the quill about its own middle. The shape below is
  // drawn upright; 38 degrees clockwise sends its tip to the upper right and its nib to the lower
  // left.
  painter.translate(centre);
  painter.rotate(38);
  const double s = size;
  QPainterPath vane;
  vane.moveTo(0, -0.56 * s);
  vane.cubicTo(0.24 * s, -0.36 * s, 0.20 * s, 0.02 * s, 0.03 * s, 0.24 * s);
  vane.lineTo(-0.03 * s, 0.24 * s);
  vane.cubicTo(-0.16 * s, 0.04 * s, -0.20 * s, -0.34 * s, 0, -0.56 * s);
  painter.setPen(Qt::NoPen);
  painter.setBrush(ink);
  painter.drawPath(vane);
  painter.setPen(RoundPen(ink, s * 0.065));
  // The shaft begins inside the vane, which ends at 0.24, so the two join without a gap.
  painter.drawLine(QPointF(0, 0.2 * s), QPointF(0, 0.52 * s));
  StartCutting(painter);
  // The shaft shows as a thin line down the vane; notches break its edges like real barbs.
  painter.setPen(RoundPen(Qt::black, s * 0.04));
  // The cut ends at 0.2, where the solid shaft starts, so the nib below stays whole.
  painter.drawLine(QPointF(0, -0.40 * s), QPointF(0, 0.2 * s));
  painter.setPen(QPen(Qt::black, s * 0.05, Qt::SolidLine, Qt::FlatCap));
  // Both notches start 0.22 from the shaft, beyond the vane's widest point of about 0.17, so they
  // open at the edge instead of leaving a slit inside.
  painter.drawLine(QPointF(0.22 * s, -0.20 * s), QPointF(0.09 * s, -0.10 * s));
  painter.drawLine(QPointF(-0.22 * s, -0.02 * s), QPointF(-0.09 * s, 0.06 * s));
  painter.restore();
}

void DrawCross(QPainter& painter, QPointF centre, double size, const QColor& ink) {
  painter.save();
  const double h = size / 2;
  painter.setPen(RoundPen(ink, size * 0.17));
  // The arms span `size` between their end points and the caps add a little more: at size 8 they
  // run from -4 to 4 with a pen 1.36 wide.
  painter.drawLine(centre + QPointF(-h, -h), centre + QPointF(h, h));
  painter.drawLine(centre + QPointF(-h, h), centre + QPointF(h, -h));
  painter.restore();
}

void DrawDash(QPainter& painter, QPointF centre, double size, const QColor& ink) {
  painter.save();
  painter.setPen(RoundPen(ink, size * 0.17));
  // At size 10 the bar is 1.7 thick and, with its round ends, 11.7 long.
  painter.drawLine(centre + QPointF(-size / 2, 0), centre + QPointF(size / 2, 0));
  painter.restore();
}

void DrawShieldCheck(QPainter& painter, QPointF centre, double size, const QColor& ink) {
  painter.save();
  painter.translate(centre);
  const double s = size;
  QPainterPath shield;
  // Traced clockwise from the top point, with the left half mirroring the right; the last curve
  // returns to the start and closes the outline.
  shield.moveTo(0, -0.50 * s);
  shield.quadTo(0.20 * s, -0.37 * s, 0.40 * s, -0.37 * s);
  shield.lineTo(0.40 * s, -0.02 * s);
  shield.cubicTo(0.40 * s, 0.24 * s, 0.22 * s, 0.40 * s, 0, 0.52 * s);
  shield.cubicTo(-0.22 * s, 0.40 * s, -0.40 * s, 0.24 * s, -0.40 * s, -0.02 * s);
  shield.lineTo(-0.40 * s, -0.37 * s);
  shield.quadTo(-0.20 * s, -0.37 * s, 0, -0.50 * s);
  painter.setPen(RoundPen(ink, s * 0.075));
  QColor tint = ink;
  // Scales the ink's own alpha instead of setting a fixed one, so a translucent ink keeps the
  // balance: 0.5 becomes 0.08. The outline is still drawn in the full ink.
  tint.setAlphaF(ink.alphaF() * 0.16f);
  painter.setBrush(tint);
  painter.drawPath(shield);
  QPainterPath tick;
  tick.moveTo(-0.17 * s, 0.02 * s);
  tick.lineTo(-0.04 * s, 0.15 * s);
  tick.lineTo(0.19 * s, -0.13 * s);
  // The tick is an open line; with the tint brush still set, its bend would be filled in.
  painter.setBrush(Qt::NoBrush);
  painter.setPen(RoundPen(ink, s * 0.10));
  painter.drawPath(tick);
  painter.restore();
}

}  // namespace skingen
