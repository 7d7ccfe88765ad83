#pragma once
// Where the launcher's windows open. They are as large as the skin's picture (800×600 logical
// pixels), which a small or scaled screen may not hold: the place is then chosen so that the
// player can still reach every button.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace window {

// The window as the placement sees it, in the window's own coordinates.
struct WindowParts {
  QSize size;     // the whole window
  QRect visible;  // where its picture shows (around it the window is see-through)
  QRect reach;    // what the player must be able to click: the visible buttons
};

// The window's top-left corner on a screen whose free area is `available`, as near to `wanted`
// as it can be, each direction on its own: the picture and the buttons all on the screen when
// they fit; otherwise every button; and when not even the buttons fit, the buttons centred.
QPoint KeepOnScreen(const QRect& available, const WindowParts& parts, QPoint wanted);

}  // namespace window
