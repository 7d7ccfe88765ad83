#pragma once
// The compressor's middle stage: the last column as move-to-front positions over the bytes in
// use, runs of position 0 written as RUNA/RUNB digits, and the end-of-block symbol: the symbols
// that the Huffman tables then code.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "bzip2/HuffmanTable.h"

namespace bzip2 {

inline constexpr std::uint16_t kRunA = 0;
inline constexpr std::uint16_t kRunB = 1;

struct MoveToFrontSymbols {
  std::array<bool, 256> inUse{};
  int alphabetSize = 0;  // RUNA, RUNB, a position for each byte in use but the first, the end
  std::vector<std::uint16_t> symbols;  // the last one is the end of the block
  std::array<std::uint32_t, kMaxAlphabetSize> frequencies{};
};

// Fills `out`, reusing its memory. `lastColumn` must not be empty.
void MoveToFrontCode(std::span<const std::uint8_t> lastColumn, MoveToFrontSymbols& out);

}  // namespace bzip2
