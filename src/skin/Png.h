#pragma once
// PNG files as 8-bit RGBA pixels, through libpng, for the tools (the launcher itself decodes
// with Qt).

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace skin {

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // rows of width × 4 bytes: R, G, B, A
};

// True when the bytes start with the PNG signature and an IHDR chunk.
bool LooksLikePng(std::span<const std::uint8_t> bytes);

// Decodes any PNG (palette, grey, 16-bit, with or without alpha) to 8-bit RGBA. Throws
// std::runtime_error naming `what` when the bytes are not a readable PNG.
RgbaImage DecodePng(std::span<const std::uint8_t> bytes, const std::string& what);

std::vector<std::uint8_t> EncodePng(const RgbaImage& image);

}  // namespace skin
