/*
 * Tries our decoder first and hands a block to libbz2 only when ours calls it unsupported; Start's
 * choice then steers Read.
 */
#include "bzip2/AnyBlockDecoder.h"

#include <bzlib.h>

namespace bzip2 {

Result AnyBlockDecoder::Start(const BlockBits& bits, int level, EndRule rule) {
  usingLibrary_ = false;
  const Result result = own_.Start(bits, level, rule);
  if (result == Result::Error && own_.Unsupported()) {
    usingLibrary_ = true;
    // Ends at the bit ours found, since an open-ended bits.end may lie further on.
    return library_.Start({bits.bytes, bits.first, own_.EndBit()}, level);
  }
  return result;
}

Result AnyBlockDecoder::Read(std::span<std::uint8_t> out, std::size_t& produced) {
  return usingLibrary_ ? library_.Read(out, produced) : own_.Read(out, produced);
}

int AnyBlockDecoder::LibraryResult() const {
  return usingLibrary_ ? library_.LibraryResult() : BZ_DATA_ERROR;
}

}  // namespace bzip2
