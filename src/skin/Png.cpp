/*
 * Converts between PNG files and RGBA pixels with libpng's simplified API, in which one png_image
 * carries the size, the format and any error message from call to call. Failures of either
 * direction surface as std::runtime_error.
 */
#include "skin/Png.h"

#include <png.h>

#include <cstring>
#include <stdexcept>

namespace skin {

bool LooksLikePng(std::span<const std::uint8_t> bytes) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The IHDR type stands at byte 12, after the 8-byte signature and the 4-byte chunk length, so 16
  // bytes are needed to see it.
  return bytes.size() >= 16 && std::memcmp(bytes.data(), kSignature, 8) == 0 &&
         std::memcmp(bytes.data() + 12, "IHDR", 4) == 0;
}

RgbaImage DecodePng(std::span<const std::uint8_t> bytes, const std::string& what) {
  if (!LooksLikePng(bytes)) {
    throw std::runtime_error(what + " is not a PNG file");
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
    throw std::runtime_error(what + " is not a readable PNG: " + image.message);
  }
  // Must be set before the buffer is sized, as PNG_IMAGE_SIZE depends on the format: 10x5 pixels
  // in RGBA take 200 bytes.
  image.format = PNG_FORMAT_RGBA;
  RgbaImage out;
  out.width = image.width;
  out.height = image.height;
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) == 0) {
    const std::string message = image.message;
    png_image_free(&image);
    throw std::runtime_error(what + " is not a readable PNG: " + message);
  }
  return out;
}

std::vector<std::uint8_t> EncodePng(const RgbaImage& source) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = source.width;
  image.height = source.height;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // A first pass without an output buffer only measures the encoded size; the second writes into a
  // buffer of that size.
  if (png_image_write_get_memory_size(image, size, 0, source.pixels.data(), 0, nullptr) == 0) {
    throw std::runtime_error(std::string("cannot encode PNG: ") + image.message);
  }
  std::vector<std::uint8_t> out(size);
  if (png_image_write_to_memory(&image, out.data(), &size, 0, source.pixels.data(), 0, nullptr) ==
      0) {
    throw std::runtime_error(std::string("cannot encode PNG: ") + image.message);
  }
  // The write sets size to the bytes it produced, so the buffer is cut to match.
  out.resize(size);
  return out;
}

}  // namespace skin
