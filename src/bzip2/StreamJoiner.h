#pragma once
// Joins blocks that were compressed on their own (each as a single-block stream) into one
// standard bzip2 stream: the header, the blocks' bits in order, the end-of-stream magic, the
// combined CRC and zero bits up to a byte. Lets a big file be compressed on every core and still
// be one stream, as the batch download format needs.

#include <cstdint>
#include <vector>

#include "bzip2/BitWriter.h"
#include "bzip2/SingleBlock.h"

namespace bzip2 {

class StreamJoiner {
 public:
  // Begins the stream with its header (levels 1 to 9). Every block appended must come from a
  // stream of this level or a lower one: a decoder refuses a block bigger than the header allows.
  explicit StreamJoiner(int level);
  StreamJoiner(const StreamJoiner&) = delete;
  StreamJoiner& operator=(const StreamJoiner&) = delete;

  // `blockCrc` is the block's stored CRC, as FindSingleBlock reports it.
  void Append(const BlockBits& block, std::uint32_t blockCrc);

  // The stream's whole bytes written so far, for the caller to write out, so that a long stream
  // never waits in memory whole. The bits of an unfinished byte stay.
  std::vector<std::uint8_t> TakeBytes() { return writer_.TakeWholeBytes(); }

  // Ends the stream and returns the bytes not taken yet. Nothing may be appended after it.
  std::vector<std::uint8_t> Finish();

 private:
  BitWriter writer_;
  std::uint32_t streamCrc_ = 0;
};

}  // namespace bzip2
