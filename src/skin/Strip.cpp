/*
 * Packs frames of one size into a tall picture and unpacks it again. EncodeStrip stores the
 * colours of every later frame as differences from the frame before, so DecodeStrip must rebuild
 * the frames in order from the top. Both take a pixel as four bytes with the alpha last.
 */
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
    // Must come before the pixel loop, which uses this frame's offsets to index frame 0 and the
    // frame before.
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
      // A red of 0x0F after 0x0C is stored as 0x03; decoding gets it back as 0x0C ^ 0x03.
      strip.pixels.push_back(frame.pixels[p] ^ before.pixels[p]);
      strip.pixels.push_back(frame.pixels[p + 1] ^ before.pixels[p + 1]);
      strip.pixels.push_back(frame.pixels[p + 2] ^ before.pixels[p + 2]);
      strip.pixels.push_back(0xFF);  // not read: frames take frame 0's alpha
    }
  }
  return strip;
}

std::vector<RgbaImage> DecodeStrip(const RgbaImage& strip, std::uint32_t frameHeight) {
  // Zero is ruled out before the modulo. With frames 40 high, a height of 2400 gives 60 frames,
  // while 40 or 2410 returns the picture whole.
  if (frameHeight == 0 || strip.height <= frameHeight || strip.height % frameHeight != 0) {
    return {strip};
  }
  const std::size_t frameBytes = std::size_t{strip.width} * frameHeight * 4;
  std::vector<RgbaImage> frames;
  RgbaImage frame{
      strip.width, frameHeight,
      std::vector<std::uint8_t>(strip.pixels.begin(),
                                strip.pixels.begin() + static_cast<std::ptrdiff_t>(frameBytes))};
  frames.push_back(frame);
  for (std::uint32_t i = 1; i < strip.height / frameHeight; ++i) {
    const std::uint8_t* slice = strip.pixels.data() + frameBytes * i;
    for (std::size_t p = 0; p < frameBytes; p += 4) {
      for (std::size_t c = 0; c < 3; ++c) {  // the alpha stays frame 0's
        // The buffer still holds the previous frame, so XORing in place yields the next one.
        frame.pixels[p + c] ^= slice[p + c];
      }
    }
    frames.push_back(frame);
  }
  return frames;
}

}  // namespace skin
