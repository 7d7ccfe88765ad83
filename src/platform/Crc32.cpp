/*
 * Checks a byte range of any length with zlib's CRC, carrying the running value from piece to
 * piece.
 */
#include "platform/Crc32.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace platform {

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  const Bytef* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    // zlib takes lengths as uInt, so longer ranges need several calls.
    const auto chunk =
        static_cast<uInt>(std::min<std::size_t>(left, std::numeric_limits<uInt>::max()));
    crc = crc32(crc, data, chunk);
    data += chunk;
    left -= chunk;
  }
  return static_cast<std::uint32_t>(crc);
}

}  // namespace platform
