/*
 * Computes bzip2's block CRC, high bit first, over input that may arrive in pieces. Tables built
 * at compile time let Update take eight bytes at a step, then the tail bytewise.
 */
#include "bzip2/SlicedCrc.h"

#include <array>

namespace bzip2 {
namespace {

using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

// tables[k][b]: the CRC register after byte b followed by k zero bytes.
constexpr Tables MakeTables() {
  Tables tables{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i << 24;
    for (int bit = 0; bit < 8; ++bit) {
      c = (c & 0x80000000u) != 0 ? (c << 1) ^ 0x04C11DB7u : c << 1;
    }
    tables[0][i] = c;
  }
  for (std::size_t k = 1; k < tables.size(); ++k) {
    for (std::uint32_t i = 0; i < 256; ++i) {
      const std::uint32_t previous = tables[k - 1][i];
      // One more zero byte: the register shifts and the byte that falls out is folded back in.
      tables[k][i] = (previous << 8) ^ tables[0][previous >> 24];
    }
  }
  return tables;
}

constexpr Tables kTables = MakeTables();

}  // namespace

void SlicedCrc::Update(std::span<const std::uint8_t> bytes) {
  std::uint32_t c = state_;
  const std::uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  for (; left >= 8; p += 8, left -= 8) {
    // The CRC is linear over XOR, so p[0], with seven bytes after it, takes table 7 and p[7] table
    // 0; the old register overlaps only the first four.
    const std::uint32_t high = c ^ ((std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                                    (std::uint32_t{p[2]} << 8) | p[3]);
    c = kTables[7][high >> 24] ^ kTables[6][(high >> 16) & 0xFF] ^ kTables[5][(high >> 8) & 0xFF] ^
        kTables[4][high & 0xFF] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^
        kTables[0][p[7]];
  }
  for (; left > 0; ++p, --left) {
    c = (c << 8) ^ kTables[0][(c >> 24) ^ *p];
  }
  state_ = c;
}

}  // namespace bzip2
