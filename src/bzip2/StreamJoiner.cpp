/*
 * Builds one bzip2 stream from finished blocks: writes the header, copies each block's bits
 * without recoding, and closes with the combined CRC.
 */
#include "bzip2/StreamJoiner.h"

#include <stdexcept>
#include <string>

#include "bzip2/Bits.h"
#include "bzip2/Crc.h"

namespace bzip2 {

StreamJoiner::StreamJoiner(int level) {
  if (level < 1 || level > 9) {
    throw std::invalid_argument("bzip2 levels are 1 to 9, not " + std::to_string(level));
  }
  for (const char c : {'B', 'Z', 'h', static_cast<char>('0' + level)}) {
    writer_.Write(static_cast<std::uint8_t>(c), 8);
  }
}

void StreamJoiner::Append(const BlockBits& block, std::uint32_t blockCrc) {
  writer_.Append(block.bytes, block.first, block.end);
  // The combined CRC depends on the blocks' order, so it follows the appends.
  streamCrc_ = CombineStreamCrc(streamCrc_, blockCrc);
}

std::vector<std::uint8_t> StreamJoiner::Finish() {
  writer_.Write(kEndOfStreamMagic, kMagicBits);
  writer_.Write(streamCrc_, 32);
  // Padding comes first, or TakeWholeBytes would leave the last bits behind.
  writer_.PadToByte();
  return writer_.TakeWholeBytes();
}

}  // namespace bzip2
