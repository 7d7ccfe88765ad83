#include "bzip2/SingleBlock.h"

#include "bzip2/Bits.h"

namespace bzip2 {

std::optional<SingleBlockStream> FindSingleBlock(std::span<const std::uint8_t> stream) {
  // Header, block magic and CRC, the end's magic and CRC.
  if (stream.size() < 4 + 10 + 10 || stream[0] != 'B' || stream[1] != 'Z' || stream[2] != 'h' ||
      stream[3] < '1' || stream[3] > '9') {
    return std::nullopt;
  }
  if (ReadBits(stream, kStreamHeaderBits, kMagicBits) != kBlockMagic) {
    return std::nullopt;
  }
  const auto blockCrc =
      static_cast<std::uint32_t>(ReadBits(stream, kStreamHeaderBits + kMagicBits, 32));
  const std::uint64_t total = stream.size() * 8ull;
  // The end of the stream is padded with 0 to 7 zero bits up to a whole byte.
  for (std::uint64_t padding = 0; padding < 8; ++padding) {
    const std::uint64_t end = total - padding - 80;
    if (end <= kStreamHeaderBits + 80 || ReadBits(stream, end, kMagicBits) != kEndOfStreamMagic ||
        ReadBits(stream, end + kMagicBits, 32) != blockCrc ||
        (padding > 0 && ReadBits(stream, total - padding, static_cast<int>(padding)) != 0)) {
      continue;
    }
    return SingleBlockStream{stream[3] - '0', blockCrc, {stream, kStreamHeaderBits, end}};
  }
  return std::nullopt;
}

}  // namespace bzip2
