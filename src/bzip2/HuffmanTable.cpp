#include "bzip2/HuffmanTable.h"

#include <algorithm>

namespace bzip2 {

void HuffmanTable::Build(std::span<const std::uint8_t> lengths) {
  std::array<std::uint16_t, kMaxCodeLength + 2> count{};
  maxLength_ = 0;
  for (const std::uint8_t length : lengths) {
    ++count[length];
    maxLength_ = std::max<int>(maxLength_, length);
  }
  std::uint32_t code = 0;
  std::uint16_t index = 0;
  for (int length = 1; length <= kMaxCodeLength; ++length) {
    firstCode_[length] = code;
    firstIndex_[length] = index;
    code += count[length];
    index = static_cast<std::uint16_t>(index + count[length]);
    codeEnd_[length] = code;
    code <<= 1;  // at most 258 << 20: no overflow
  }
  std::array<std::uint16_t, kMaxCodeLength + 2> next = firstIndex_;
  for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
    sorted_[next[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);
  }

  lookup_.fill(0);
  for (int length = 1; length <= std::min(kLookupBits, maxLength_); ++length) {
    // Codes past the length's last bit pattern are unreachable (a set of lengths that claims more
    // codes than fit).
    const std::uint32_t end = std::min<std::uint32_t>(codeEnd_[length], 1u << length);
    const int spread = kLookupBits - length;
    for (std::uint32_t c = firstCode_[length]; c < end; ++c) {
      const auto symbol = sorted_[firstIndex_[length] + (c - firstCode_[length])];
      const auto entry = static_cast<std::uint16_t>((symbol << kSymbolShift) | length);
      std::fill_n(lookup_.begin() + (c << spread), 1u << spread, entry);
    }
  }
}

int HuffmanTable::DecodeLong(BitReader& reader) const {
  // No code of kLookupBits or fewer matched, so the bits read so far are at or past every
  // shorter code; the first length whose codes they fall below holds the symbol.
  const std::uint32_t bits = reader.Peek(kMaxCodeLength);
  for (int length = kLookupBits + 1; length <= maxLength_; ++length) {
    const std::uint32_t value = bits >> (kMaxCodeLength - length);
    if (value < codeEnd_[length]) {
      reader.Skip(length);
      return sorted_[firstIndex_[length] + (value - firstCode_[length])];
    }
  }
  return kNoCode;
}

}  // namespace bzip2
