#pragma once
// The pixel work of the two-window skin: the background's premultiplied picture, the colour key
// of the foreground, its shape and its drag map.

#include <QImage>
#include <QRegion>
#include <vector>

namespace window {

// The picture with premultiplied alpha: each colour byte becomes colour·alpha/255, rounded to
// the nearest integer. A picture without alpha counts as opaque.
QImage Premultiplied(const QImage& picture);

// The region of the picture's pixels that are not fully transparent (a picture without alpha:
// all of it).
QRegion OpaqueRegion(const QImage& picture);

// Without a compositing manager a window has no translucency, only a shape: a pixel is inside
// when its alpha is at least half (128), and the rest is cut away.
inline constexpr int kInsideAlpha = 128;
QRegion InsideRegion(const QImage& picture);

// The picture as a window without translucency shows it: the pixels inside keep their own
// colour at full opacity (not darkened by their alpha), the others are cleared.
QImage WithoutTranslucency(const QImage& picture);

// One control as the shape and the drag map see it.
struct ControlShape {
  QRect rect;  // in window coordinates
  bool visible = true;
  bool isButton = false;          // a skin button
  bool draggable = false;         // a non-zero Tag (labels and bars)
  const QImage* shown = nullptr;  // a button's current picture
};

// The window's shape: every visible control's rectangle; for a button whose picture has an alpha
// channel, its fully transparent pixels are cut out again.
QRegion BuildRegion(const std::vector<ControlShape>& controls);

// Where visible buttons' own pictures are at least half opaque: without translucency they show
// there even outside the background picture.
QRegion ButtonsInsideRegion(const std::vector<ControlShape>& controls);

// The drag map: black, with the rectangles of visible draggable controls that are no buttons in
// white.
QImage BuildDragMap(const QSize& size, const std::vector<ControlShape>& controls);

}  // namespace window
