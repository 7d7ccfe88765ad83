#pragma once
// Reading the bzip2 format's bit fields, which are packed most significant bit first and are not
// aligned to bytes. Bit 0 is the most significant bit of the first byte.

#include <cstdint>
#include <span>

namespace bzip2 {

inline constexpr std::uint64_t kBlockMagic = 0x314159265359ull;        // 48 bits: a block begins
inline constexpr std::uint64_t kEndOfStreamMagic = 0x177245385090ull;  // 48 bits: the stream ends
inline constexpr int kMagicBits = 48;
inline constexpr int kStreamHeaderBits = 32;  // "BZh" and the level digit

// The `count` bits (at most 57) that begin at `first`; bits past the end read as zero.
inline std::uint64_t ReadBits(std::span<const std::uint8_t> bytes, std::uint64_t first, int count) {
  std::uint64_t value = 0;
  const std::uint64_t byte = first / 8;
  for (std::uint64_t i = 0; i < 8; ++i) {
    value = (value << 8) | (byte + i < bytes.size() ? bytes[byte + i] : 0u);
  }
  return (value << (first % 8)) >> (64 - count);
}

}  // namespace bzip2
