#pragma once
// Decodes one block with libbz2 by giving it the block as a stream of its own: a header of the
// block's level, the block's bits, and an end whose stream CRC is the block's own CRC. libbz2
// then checks the block's CRC and that the block ends exactly where the bits end.
//
// libbz2 reads the whole block before its first output, but checks that nothing follows the
// block only after its last output: a caller that must not act on a wrong block reads to End
// first.

#include <bzlib.h>

#include <cstdint>
#include <span>
#include <vector>

#include "bzip2/Result.h"
#include "bzip2/SingleBlock.h"

namespace bzip2 {

class WrappedBlockDecoder {
 public:
  WrappedBlockDecoder() = default;
  ~WrappedBlockDecoder();
  WrappedBlockDecoder(const WrappedBlockDecoder&) = delete;
  WrappedBlockDecoder& operator=(const WrappedBlockDecoder&) = delete;

  // `level` is the stream header's digit. Error only when libbz2 cannot start.
  Result Start(const BlockBits& bits, int level);
  // Up to out.size() bytes of output. Ok: more to come; End: the block came out whole and
  // checked; Error: the bits are not one valid block (LibraryResult() says libbz2's word).
  Result Read(std::span<std::uint8_t> out, std::size_t& produced);
  int LibraryResult() const { return result_; }

 private:
  void End();

  std::vector<std::uint8_t> stream_;
  bz_stream decoder_{};
  bool running_ = false;
  int result_ = BZ_OK;
};

}  // namespace bzip2
