#pragma once
// Decodes any block: with our own decoder, and with libbz2 the blocks of the old randomised
// kind, which ours leaves to it.

#include "bzip2/BlockDecoder.h"
#include "bzip2/WrappedBlockDecoder.h"

namespace bzip2 {

class AnyBlockDecoder {
 public:
  using EndRule = BlockDecoder::EndRule;

  // Ours reads a randomised block to its end, and libbz2 decodes exactly those bits: with an
  // open end too, the block ends where its end-of-block symbol does.
  Result Start(const BlockBits& bits, int level, EndRule rule = EndRule::Exact);
  Result Read(std::span<std::uint8_t> out, std::size_t& produced);
  std::uint64_t EndBit() const { return own_.EndBit(); }
  bool RanOutOfBits() const { return !usingLibrary_ && own_.RanOutOfBits(); }
  bool DecodedByLibrary() const { return usingLibrary_; }
  // What libbz2 says of a block that failed (ours fails only where libbz2 says BZ_DATA_ERROR).
  int LibraryResult() const;

 private:
  BlockDecoder own_;
  WrappedBlockDecoder library_;
  bool usingLibrary_ = false;
};

}  // namespace bzip2
