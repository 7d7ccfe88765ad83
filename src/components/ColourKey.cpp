#include "components/ColourKey.h"

namespace components {

QImage ColourKeyed(const QImage& picture) {
  if (picture.isNull()) {
    return picture;
  }
  QImage out;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if (picture.pixel(x, y) != 0xFFFFFFFFu) {
        continue;
      }
      if (out.isNull()) {
        out = picture.convertToFormat(QImage::Format_ARGB32);
      }
      out.setPixel(x, y, 0);
    }
  }
  return out.isNull() ? picture : out;
}

}  // namespace components
