#pragma once
// One of a block's Huffman code tables (a "group"), decoded through a lookup over the next
// kLookupBits bits, with a walk over the longer code lengths for the rare long codes.
//
// The code is the canonical one bzip2 implies: symbols ordered by code length, then by symbol;
// the first code of each length follows the last code of the length before, shifted left. A set
// of lengths need not make a complete code: bit strings that are no code are an error when met,
// and codes that would not fit in their length can never be met.

#include <array>
#include <cstdint>
#include <span>

#include "bzip2/BitReader.h"

namespace bzip2 {

inline constexpr int kMaxCodeLength = 20;
inline constexpr int kMaxAlphabetSize = 258;  // RUNA, RUNB, 255 move-to-front positions, end

class HuffmanTable {
 public:
  static constexpr int kLookupBits = 11;
  static constexpr int kNoCode = -1;

  // Every length is 1..kMaxCodeLength; at most kMaxAlphabetSize of them.
  void Build(std::span<const std::uint8_t> lengths);

  // The next symbol, or kNoCode; the reader must hold at least kMaxCodeLength bits.
  int Decode(BitReader& reader) const {
    const std::uint16_t entry = lookup_[reader.Peek(kLookupBits)];
    if (entry != 0) {
      reader.Skip(entry & kLengthMask);
      return entry >> kSymbolShift;
    }
    return DecodeLong(reader);
  }

 private:
  static constexpr int kSymbolShift = 5;
  static constexpr std::uint16_t kLengthMask = 31;

  int DecodeLong(BitReader& reader) const;

  // (symbol << kSymbolShift) | length for codes up to kLookupBits long; 0: a longer code or none.
  std::array<std::uint16_t, 1u << kLookupBits> lookup_{};
  // By length: the first code, the end of the codes and the first index into sorted_.
  std::array<std::uint32_t, kMaxCodeLength + 2> firstCode_{};
  std::array<std::uint32_t, kMaxCodeLength + 2> codeEnd_{};
  std::array<std::uint16_t, kMaxCodeLength + 2> firstIndex_{};
  std::array<std::uint16_t, kMaxAlphabetSize> sorted_{};  // symbols by length, then by value
  int maxLength_ = 0;
};

}  // namespace bzip2
