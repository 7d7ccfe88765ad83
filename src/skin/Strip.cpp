#include "skin/Strip.h"

#include <stdexcept>
#include <string>

namespace skin {

RgbaImage EncodeStrip(const std::vector<RgbaImage>& frames) {
  if (frames.empty()) {
    throw std::runtime_error("a strip needs at least one frame");
  }
  const RgbaImage& first = frames[0];
  RgbaImage strip;
  strip.width = first.width;
  strip.height = first.height * static_cast<std::uint32_t>(frames.size());
  strip.pixels = first.pixels;
  for (std::size_t i = 1; i < frames.size(); ++i) {
    const RgbaImage& frame = frames[i];
    if (frame.width != first.width || frame.height != first.height) {
      throw std::runtime_error("frame " + std::to_string(i) + " is " + std::to_string(frame.width) +
                               "x" + std::to_string(frame.height) + ", frame 0 is " +
                               std::to_string(first.width) + "x" + std::to_string(first.height) +
                               ": all frames must have one size");
    }
    const RgbaImage& before = frames[i - 1];
    for (std::size_t p = 0; p < frame.pixels.size(); p += 4) {
      if (frame.pixels[p + 3] != first.pixels[p + 3]) {
        throw std::runtime_error("frame " + std::to_string(i) +
                                 " is transparent elsewhere than frame 0; every frame of a strip "
                                 "has the transparency of frame 0");
      }
      strip.pixels.push_back(frame.pixels[p] ^ before.pixels[p]);
      strip.pixels.push_back(frame.pixels[p + 1] ^ before.pixels[p + 1]);
      strip.pixels.push_back(frame.pixels[p + 2] ^ before.pixels[p + 2]);
      strip.pixels.push_back(0xFF);  // not read: frames take frame 0's alpha
    }
  }
  return strip;
}

}  // namespace skin
