/*
 * Computes block CRCs a byte at a time through a table built at compile time, carrying state_ from
 * call to call.
 */
#include "bzip2/Crc.h"

#include <array>

namespace bzip2 {
namespace {

constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i << 24;
    for (int bit = 0; bit < 8; ++bit) {
      // For i = 1 only the eighth shift drops a set bit, so entry 1 is 0x04C11DB7.
      c = (c & 0x80000000u) != 0 ? (c << 1) ^ 0x04C11DB7u : c << 1;
    }
    table[i] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

}  // namespace

void BlockCrc::Update(std::span<const std::uint8_t> bytes) {
  std::uint32_t c = state_;
  for (const std::uint8_t byte : bytes) {
    c = (c << 8) ^ kTable[(c >> 24) ^ byte];
  }
  state_ = c;
}

// Equals passing the byte `repeat` times; zero leaves the CRC unchanged.
void BlockCrc::Update(std::uint8_t byte, std::size_t repeat) {
  std::uint32_t c = state_;
  for (std::size_t i = 0; i < repeat; ++i) {
    c = (c << 8) ^ kTable[(c >> 24) ^ byte];
  }
  state_ = c;
}

}  // namespace bzip2
