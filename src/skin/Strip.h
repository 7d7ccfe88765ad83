#pragma once
// Animation strips: frames stacked vertically, frame 0 as it is, every later slice holding the
// colour bytes of its frame XORed with those of the frame before. All frames share the
// transparency of frame 0.

#include <vector>

#include "skin/Png.h"

namespace skin {

// Throws std::runtime_error when the frames differ in size or in transparency.
RgbaImage EncodeStrip(const std::vector<RgbaImage>& frames);

// The frames a button cuts from a strip of frames of this height, as it shows them. A picture
// that is no strip of such frames (its height not a multiple of it) is one frame as it is.
std::vector<RgbaImage> DecodeStrip(const RgbaImage& strip, std::uint32_t frameHeight);

}  // namespace skin
