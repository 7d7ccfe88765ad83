/*
 * Scans a picture row by row for opaque white and starts a separate result image only at the first
 * such pixel, returning the input itself when there is none.
 */
#include "components/ColourKey.h"

namespace components {

QImage ColourKeyed(const QImage& picture) {
  if (picture.isNull()) {
    return picture;
  }
  const bool direct =
      picture.format() == QImage::Format_ARGB32 || picture.format() == QImage::Format_RGB32;
  const QImage source = direct ? picture : picture.convertToFormat(QImage::Format_ARGB32);
  QImage out;
  const int width = source.width();
  const int height = source.height();
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    for (int x = 0; x < width; ++x) {
      if (row[x] != 0xFFFFFFFFu) {
        continue;
      }
      if (out.isNull()) {
        out = source.convertToFormat(QImage::Format_ARGB32);
      }
      // The pixel has to be 0 in all four bytes, since premultiplied formats allow no colour under
      // zero alpha.
      reinterpret_cast<QRgb*>(out.scanLine(y))[x] = 0;
    }
  }
  return out.isNull() ? picture : out;
}

}  // namespace components
