#pragma once
// The focus mark of a skin button: a ring two pixels wide along the edge of its picture, the
// outer pixels in the given colour and the inner ones in a dark shade of it, so that it shows
// on light and dark pictures alike. It follows the picture's outline (the pixels at least half
// opaque), so it stays inside the window's shape, which leaves out a picture's clear pixels.

#include <QColor>
#include <QImage>

namespace components {

// The ring for `picture`, as a picture of the same size (premultiplied; clear elsewhere).
QImage FocusMark(const QImage& picture, QColor colour);

}  // namespace components
