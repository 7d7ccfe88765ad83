/*
 * Finds a picture's outline from its alpha and paints a two-pixel ring along it into a new image.
 * The first pass marks inside pixels that touch the outside, the second marks the inside pixels
 * next to those, and the last turns the marks into colours. The second pass reads the first one's
 * marks, so the first must be finished before it starts.
 */
#include "components/FocusMark.h"

#include <cstdint>
#include <vector>

namespace components {

QImage FocusMark(const QImage& picture, QColor colour) {
  const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
  const int width = argb.width();
  const int height = argb.height();
  QImage mark(argb.size(), QImage::Format_ARGB32_Premultiplied);
  mark.fill(Qt::transparent);
  if (argb.isNull()) {
    return mark;
  }
  auto inside = [&](int x, int y) {
    // The bounds are tested before the pixel is read. Anything past the border counts as outside,
    // so a fully opaque picture gets its ring along its four borders.
    return x >= 0 && y >= 0 && x < width && y < height &&
           qAlpha(reinterpret_cast<const QRgb*>(argb.constScanLine(y))[x]) >= 128;
  };
  // 1: on the edge (a side faces the outside), 2: next to the edge, 0: elsewhere.
  std::vector<std::uint8_t> ring(static_cast<std::size_t>(width) * height, 0);
  auto at = [&](int x, int y) -> std::uint8_t& {
    return ring[static_cast<std::size_t>(y) * width + x];
  };
  constexpr int kSides[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (!inside(x, y)) {
        continue;
      }
      for (const auto& side : kSides) {
        if (!inside(x + side[0], y + side[1])) {
          at(x, y) = 1;
          break;
        }
      }
    }
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (!inside(x, y) || at(x, y) != 0) {
        continue;
      }
      for (const auto& side : kSides) {
        const int nx = x + side[0];
        const int ny = y + side[1];
        // Only a neighbour marked 1 counts; accepting 2 would let the ring spread inwards. A 5 by
        // 5 opaque square gets 16 outer pixels, 8 inner ones and a clear centre.
        if (nx >= 0 && ny >= 0 && nx < width && ny < height && at(nx, ny) == 1) {
          at(x, y) = 2;
          break;
        }
      }
    }
  }
  // At full alpha, straight and premultiplied colours are equal, so these values can go into the
  // mark directly.
  const QRgb outer = colour.rgb() | 0xFF000000u;
  const QRgb inner = colour.darker(400).rgb() | 0xFF000000u;
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(mark.scanLine(y));
    for (int x = 0; x < width; ++x) {
      if (at(x, y) == 1) {
        row[x] = outer;
      } else if (at(x, y) == 2) {
        row[x] = inner;
      }
    }
  }
  return mark;
}

}  // namespace components
