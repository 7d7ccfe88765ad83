#include "bzip2/MagicScanner.h"

#include <array>

#include "bzip2/Bits.h"

namespace bzip2 {
namespace {

constexpr std::uint64_t kMask = (1ull << kMagicBits) - 1;
// A mark that ends in the byte just scanned holds the byte before it whole, as one of eight
// values for each mark (one for each of the bit positions the mark can end at). Most bytes
// are none of these sixteen: for them one look into this table replaces eight comparisons.
constexpr std::array<bool, 256> MakeInnerBytes() {
  std::array<bool, 256> inner{};
  for (int shift = 0; shift < 8; ++shift) {
    inner[(kBlockMagic >> (8 - shift)) & 0xFF] = true;
    inner[(kEndOfStreamMagic >> (8 - shift)) & 0xFF] = true;
  }
  return inner;
}
constexpr std::array<bool, 256> kInnerBytes = MakeInnerBytes();

}  // namespace

void MagicScanner::Scan(std::span<const std::uint8_t> bytes, std::vector<MagicFind>& finds) {
  std::uint64_t window = window_;
  std::uint64_t scanned = scanned_;
  for (const std::uint8_t byte : bytes) {
    window = (window << 8) | byte;
    ++scanned;
    if (!kInnerBytes[(window >> 8) & 0xFF] || scanned < 6) {
      continue;  // a mark needs six bytes; earlier windows hold zeros that were never scanned
    }
    // A mark that ends within this byte: it ends `shift` bits before the byte's end.
    for (int shift = 7; shift >= 0; --shift) {
      const std::uint64_t candidate = (window >> shift) & kMask;
      const std::uint64_t end = scanned * 8 - static_cast<std::uint64_t>(shift);
      if (end < static_cast<std::uint64_t>(kMagicBits)) {
        continue;
      }
      if (candidate == kBlockMagic) {
        finds.push_back({end - kMagicBits, MagicFind::Kind::Block});
      } else if (candidate == kEndOfStreamMagic) {
        finds.push_back({end - kMagicBits, MagicFind::Kind::EndOfStream});
      }
    }
  }
  window_ = window;
  scanned_ = scanned;
}

}  // namespace bzip2
