#pragma once
// A picture as the skin controls hold it: an image and whether it came from a PNG file (only
// PNG pictures can be animation strips).

#include <QImage>

namespace components {

struct Picture {
  QImage image;
  bool png = false;

  static Picture FromPng(const QImage& image) { return Picture{image, !image.isNull()}; }
  bool Empty() const { return image.isNull(); }
  int Width() const { return image.width(); }
  int Height() const { return image.height(); }
};

}  // namespace components
