/*
 * Counts the fully opaque white pixels over the decoded frames of a picture and remembers where
 * the first one is.
 */
#include "skin/OpaqueWhite.h"

#include "skin/Strip.h"

namespace skin {

OpaqueWhite FindOpaqueWhite(const RgbaImage& picture, std::uint32_t frameHeight) {
  OpaqueWhite found;
  const auto frames = DecodeStrip(picture, frameHeight);
  for (std::uint32_t f = 0; f < frames.size(); ++f) {
    const RgbaImage& frame = frames[f];
    for (std::size_t p = 0; p + 3 < frame.pixels.size(); p += 4) {
      if (frame.pixels[p] == 0xFF && frame.pixels[p + 1] == 0xFF && frame.pixels[p + 2] == 0xFF &&
          frame.pixels[p + 3] == 0xFF) {
        if (found.pixels++ == 0) {
          found.frame = f;
          // p counts bytes, four to a pixel: at width 10, p = 92 is pixel 23, so x = 3 and y = 2.
          found.x = static_cast<std::uint32_t>(p / 4 % frame.width);
          found.y = static_cast<std::uint32_t>(p / 4 / frame.width);
        }
      }
    }
  }
  return found;
}

}  // namespace skin
