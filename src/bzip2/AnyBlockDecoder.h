#pragma once
// Decodes any block: with our own decoder, and with libbz2 the blocks of the old randomised
// kind, which ours leaves to it.

#include <bzlib.h>

#include "bzip2/BlockDecoder.h"
#include "bzip2/WrappedBlockDecoder.h"

namespace bzip2 {

class AnyBlockDecoder {
 public:
  Result Start(const BlockBits& bits, int level) {
    usingLibrary_ = false;
    const Result result = own_.Start(bits, level);
    if (result == Result::Error && own_.Unsupported()) {
      usingLibrary_ = true;
      return library_.Start(bits, level);
    }
    return result;
  }
  Result Read(std::span<std::uint8_t> out, std::size_t& produced) {
    return usingLibrary_ ? library_.Read(out, produced) : own_.Read(out, produced);
  }
  // What libbz2 says of a block that failed (ours fails only where libbz2 says BZ_DATA_ERROR).
  int LibraryResult() const { return usingLibrary_ ? library_.LibraryResult() : BZ_DATA_ERROR; }

 private:
  BlockDecoder own_;
  WrappedBlockDecoder library_;
  bool usingLibrary_ = false;
};

}  // namespace bzip2
