#pragma once
// The compressor's last stage: Huffman tables fitted to the block's symbols, a table chosen for
// every group of 50 symbols, and the tables, the selectors and the coded symbols written out.
//
// The tables start from slices of the alphabet by frequency and are refined a few times: each
// group takes the table that codes it in the fewest bits, and each table is rebuilt from the
// groups that took it. A group's cost under every table is summed in one vector of lanes.

#include <array>
#include <cstdint>
#include <vector>

#include "bzip2/BitPacker.h"
#include "bzip2/MoveToFront.h"

namespace bzip2 {

inline constexpr int kGroupSize = 50;
inline constexpr int kMaxTables = 6;

class TableCoder {
 public:
  using Frequencies = std::array<std::array<std::uint32_t, kMaxAlphabetSize>, kMaxTables>;

  // Writes the table count, the selectors, the tables' lengths and the coded symbols.
  void Write(const MoveToFrontSymbols& symbols, BitPacker& bits);

 private:
  void SeedUnusedTables(const std::vector<std::uint16_t>& symbols, int tables,
                        Frequencies& frequencies);

  std::vector<std::uint8_t> selectors_;
  std::vector<std::uint16_t> groupCosts_;  // each group's bits under the table it chose
  std::vector<std::uint32_t> byCost_;
};

}  // namespace bzip2
