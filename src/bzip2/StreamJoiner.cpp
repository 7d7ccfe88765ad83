#include "bzip2/StreamJoiner.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "bzip2/Bits.h"
#include "bzip2/Crc.h"

namespace bzip2 {
namespace {

// The appender takes at most 32 bits at a time.
void AppendMagic(BitAppender& writer, std::uint64_t magic) {
  writer.Append(magic >> 24, 24);
  writer.Append(magic & 0xFFFFFFu, 24);
}

}  // namespace

StreamJoiner::StreamJoiner(int level) {
  if (level < 1 || level > 9) {
    throw std::invalid_argument("bzip2 levels are 1 to 9, not " + std::to_string(level));
  }
  for (const char c : {'B', 'Z', 'h', static_cast<char>('0' + level)}) {
    writer_.Append(static_cast<std::uint8_t>(c), 8);
  }
}

void StreamJoiner::Append(const BlockBits& block, std::uint32_t blockCrc) {
  writer_.AppendBits(block.bytes, block.first, block.end);
  streamCrc_ = CombineStreamCrc(streamCrc_, blockCrc);
}

std::vector<std::uint8_t> StreamJoiner::TakeBytes() {
  std::vector<std::uint8_t> taken;
  taken.swap(bytes_);  // the appender keeps writing into the emptied vector
  return taken;
}

std::vector<std::uint8_t> StreamJoiner::Finish() {
  AppendMagic(writer_, kEndOfStreamMagic);
  writer_.Append(streamCrc_, 32);
  writer_.Finish();
  return TakeBytes();
}

}  // namespace bzip2
