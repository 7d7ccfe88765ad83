#include "window/Placement.h"

#include <algorithm>

namespace window {
namespace {

// A stretch of one direction: where it starts and how long it is.
struct Stretch {
  int start = 0;
  int length = 0;
};

// The window's origin in one direction, as near `wanted` as keeps `whole` (the picture and the
// buttons) on the screen's free stretch, or else `reach` (the buttons); when not even those
// fit, the buttons are centred.
int Place(Stretch screen, Stretch whole, Stretch reach, int wanted) {
  // The origins that keep a part of the window on the screen.
  auto keeping = [&](Stretch part) {
    const int lowest = screen.start - part.start;
    const int highest = screen.start + screen.length - (part.start + part.length);
    return std::clamp(wanted, lowest, highest);
  };
  if (whole.length <= screen.length) {
    return keeping(whole);
  }
  if (reach.length <= screen.length) {
    return keeping(reach);
  }
  return screen.start + (screen.length - reach.length) / 2 - reach.start;
}

}  // namespace

QPoint KeepOnScreen(const QRect& available, const WindowParts& parts, QPoint wanted) {
  const QRect frame(QPoint(0, 0), parts.size);
  QRect whole = parts.visible.isEmpty() ? frame : parts.visible;
  QRect reach = parts.reach;
  if (reach.isEmpty()) {
    reach = whole;
  }
  whole = whole.united(reach);
  const int x = Place({available.left(), available.width()}, {whole.left(), whole.width()},
                      {reach.left(), reach.width()}, wanted.x());
  const int y = Place({available.top(), available.height()}, {whole.top(), whole.height()},
                      {reach.top(), reach.height()}, wanted.y());
  return {x, y};
}

}  // namespace window
