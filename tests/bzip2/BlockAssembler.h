#pragma once
// Hand-made bzip2 streams of one block, for blocks that libbz2's compressor never writes: any
// last column and origin (even one that is no valid transform), any bytes before the final
// run-length stage, extra selectors, the randomised mark. The entropy coding is plain: every
// symbol gets the same code length. Header-only, so that the fuzz targets can use it too.

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "bzip2/BitWriter.h"
#include "bzip2/Bits.h"

namespace bzip2::assembler {

struct HandMadeBlock {
  std::vector<std::uint8_t> column;  // the transform's last column (not empty)
  std::uint32_t origin = 0;          // the row of the block itself
  std::uint32_t crc = 0;             // stored as the block's and the stream's CRC
  int level = 9;
  bool randomised = false;
  std::uint32_t extraSelectors = 0;  // selectors after the ones the symbols need
  std::uint32_t badSelector = ~0u;   // the index of a selector that names no table
};

// The last column of the sorted rotations of `text` and the row of `text` itself.
inline HandMadeBlock Transform(const std::string& text) {
  HandMadeBlock block;
  std::vector<std::uint32_t> rows(text.size());
  std::iota(rows.begin(), rows.end(), 0u);
  const std::size_t n = text.size();
  std::sort(rows.begin(), rows.end(), [&](std::uint32_t a, std::uint32_t b) {
    for (std::size_t k = 0; k < n; ++k) {
      const auto x = static_cast<std::uint8_t>(text[(a + k) % n]);
      const auto y = static_cast<std::uint8_t>(text[(b + k) % n]);
      if (x != y) {
        return x < y;
      }
    }
    return a < b;
  });
  for (std::size_t row = 0; row < n; ++row) {
    block.column.push_back(static_cast<std::uint8_t>(text[(rows[row] + n - 1) % n]));
    if (rows[row] == 0) {
      block.origin = static_cast<std::uint32_t>(row);
    }
  }
  return block;
}

// The symbols of a column: move-to-front positions over the bytes in use, zero runs in bijective
// base 2 (RUNA 0, RUNB 1), positions p as p + 1, then the end-of-block symbol.
inline std::vector<int> Symbols(const std::vector<std::uint8_t>& column,
                                const std::vector<std::uint8_t>& inUse) {
  std::vector<std::uint8_t> list = inUse;
  std::vector<int> symbols;
  std::size_t zeros = 0;
  const auto flush = [&] {
    for (; zeros > 0; zeros = (zeros - 1) / 2) {
      symbols.push_back((zeros - 1) % 2 == 0 ? 0 : 1);
    }
  };
  for (const std::uint8_t byte : column) {
    const auto at = std::find(list.begin(), list.end(), byte);
    const auto position = static_cast<std::size_t>(at - list.begin());
    if (position == 0) {
      ++zeros;
      continue;
    }
    flush();
    symbols.push_back(static_cast<int>(position) + 1);
    list.erase(at);
    list.insert(list.begin(), byte);
  }
  flush();
  symbols.push_back(static_cast<int>(inUse.size()) + 1);
  return symbols;
}

// The whole stream: header, the block, the end of the stream with the block's CRC.
inline std::vector<std::uint8_t> Stream(const HandMadeBlock& block) {
  BitWriter bits;
  for (const char c : {'B', 'Z', 'h'}) {
    bits.Write(static_cast<std::uint8_t>(c), 8);
  }
  bits.Write(static_cast<std::uint64_t>('0' + block.level), 8);
  bits.Write(kBlockMagic >> 24, 24);
  bits.Write(kBlockMagic & 0xFFFFFF, 24);
  bits.Write(block.crc, 32);
  bits.Write(block.randomised ? 1 : 0, 1);
  bits.Write(block.origin, 24);

  std::vector<std::uint8_t> inUse;
  for (int value = 0; value < 256; ++value) {
    if (std::find(block.column.begin(), block.column.end(), value) != block.column.end()) {
      inUse.push_back(static_cast<std::uint8_t>(value));
    }
  }
  std::uint32_t ranges = 0;
  for (const std::uint8_t value : inUse) {
    ranges |= 0x8000u >> (value / 16);
  }
  bits.Write(ranges, 16);
  for (int range = 0; range < 16; ++range) {
    if ((ranges & (0x8000u >> range)) == 0) {
      continue;
    }
    std::uint32_t values = 0;
    for (const std::uint8_t value : inUse) {
      if (value / 16 == range) {
        values |= 0x8000u >> (value % 16);
      }
    }
    bits.Write(values, 16);
  }

  const std::vector<int> symbols = Symbols(block.column, inUse);
  const std::size_t alphabet = inUse.size() + 2;
  int length = 1;
  while ((std::size_t{1} << length) < alphabet) {
    ++length;
  }
  bits.Write(2, 3);  // two tables, both the same
  const std::size_t selectors = (symbols.size() + 49) / 50 + block.extraSelectors;
  bits.Write(selectors, 15);
  for (std::uint32_t i = 0; i < selectors; ++i) {
    bits.Write(i == block.badSelector ? 0b110 : 0, i == block.badSelector ? 3 : 1);
  }
  for (int table = 0; table < 2; ++table) {
    bits.Write(static_cast<std::uint64_t>(length), 5);
    for (std::size_t symbol = 0; symbol < alphabet; ++symbol) {
      bits.Write(0, 1);  // the same length again
    }
  }
  for (const int symbol : symbols) {
    bits.Write(static_cast<std::uint64_t>(symbol), length);  // equal lengths: code = symbol
  }
  bits.Write(kEndOfStreamMagic >> 24, 24);
  bits.Write(kEndOfStreamMagic & 0xFFFFFF, 24);
  bits.Write(block.crc, 32);
  bits.PadToByte();
  std::vector<std::uint8_t> out = bits.TakeWholeBytes();
  return out;
}

}  // namespace bzip2::assembler
