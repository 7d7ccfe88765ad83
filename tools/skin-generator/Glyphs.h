#pragma once
// The small symbols on the buttons, drawn from strokes and curves. Each draws in `ink`,
// centred on `centre`, about `size` pixels across. Some cut holes with DestinationOut, so draw
// them on a layer of their own and lay that over the button.

#include <QColor>
#include <QPointF>

class QPainter;

namespace skingen {

using Glyph = void (*)(QPainter& painter, QPointF centre, double size, const QColor& ink);

void DrawGlobe(QPainter& painter, QPointF centre, double size, const QColor& ink);
void DrawChatBubble(QPainter& painter, QPointF centre, double size, const QColor& ink);
void DrawPageF(QPainter& painter, QPointF centre, double size, const QColor& ink);
// A film clapperboard: the video site's sign, unlike a "play" triangle, which players would take
// for a button that starts the game.
void DrawClapperboard(QPainter& painter, QPointF centre, double size, const QColor& ink);
void DrawQuill(QPainter& painter, QPointF centre, double size, const QColor& ink);
void DrawCross(QPainter& painter, QPointF centre, double size, const QColor& ink);
void DrawDash(QPainter& painter, QPointF centre, double size, const QColor& ink);
void DrawShieldCheck(QPainter& painter, QPointF centre, double size, const QColor& ink);

}  // namespace skingen
