#pragma once
#include <cstdint>
#include <span>

namespace platform {

// CRC-32 (zlib's polynomial) of a byte range; protects the resource bundle against damage.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

}  // namespace platform
