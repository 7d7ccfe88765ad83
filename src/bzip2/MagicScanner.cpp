#include "bzip2/MagicScanner.h"

#include "bzip2/Bits.h"

namespace bzip2 {
namespace {

constexpr std::uint64_t kMask = (1ull << kMagicBits) - 1;
// Both marks begin with the bits 0x1 or 0x3 in their top byte; a quick test of the window's
// shape skips the eight exact comparisons for nearly every byte.
constexpr std::uint64_t kBlockTop = kBlockMagic >> 40;      // 0x31
constexpr std::uint64_t kEndTop = kEndOfStreamMagic >> 40;  // 0x17

}  // namespace

void MagicScanner::Scan(std::span<const std::uint8_t> bytes, std::vector<MagicFind>& finds) {
  std::uint64_t window = window_;
  std::uint64_t scanned = scanned_;
  for (const std::uint8_t byte : bytes) {
    window = (window << 8) | byte;
    ++scanned;
    if (scanned < 6) {
      continue;  // a mark needs six bytes; earlier windows hold zeros that were never scanned
    }
    // A mark that ends within this byte: it ends `shift` bits before the byte's end.
    for (int shift = 7; shift >= 0; --shift) {
      const std::uint64_t candidate = (window >> shift) & kMask;
      const std::uint64_t top = candidate >> 40;
      if (top != kBlockTop && top != kEndTop) {
        continue;
      }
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
