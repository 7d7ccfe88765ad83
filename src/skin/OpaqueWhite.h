#pragma once
// The foreground window's colour key: a pixel of opaque white (#FFFFFF at full opacity) in a
// picture of the foreground (its buttons and progress bars) is see-through, and the background
// window shows there instead. Skins draw white as #FEFEFE where it should stay white.

#include <cstdint>

#include "skin/Png.h"

namespace skin {

struct OpaqueWhite {
  std::uint64_t pixels = 0;  // how many, over every frame
  std::uint32_t frame = 0;   // where the first one is
  std::uint32_t x = 0;
  std::uint32_t y = 0;
};

// The opaque white pixels of the picture as the window shows it: every frame of a strip of
// frames of `frameHeight` (0: the picture is one frame).
OpaqueWhite FindOpaqueWhite(const RgbaImage& picture, std::uint32_t frameHeight = 0);

}  // namespace skin
