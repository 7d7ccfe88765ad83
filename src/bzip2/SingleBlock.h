#pragma once
// Where the one block of a single-block bzip2 stream lies, as libbz2 writes a piece of at most
// one block: used to take blocks compressed on their own out of their streams.

#include <cstdint>
#include <optional>
#include <span>

namespace bzip2 {

struct BlockBits {
  std::span<const std::uint8_t> bytes;  // holds the bits
  std::uint64_t first = 0;              // the first bit of the block's magic
  std::uint64_t end = 0;                // the bit after the block's last bit
};

struct SingleBlockStream {
  int level = 0;               // the header's digit, 1 to 9
  std::uint32_t blockCrc = 0;  // the block's stored CRC, which the stream's must equal
  BlockBits block;
};

// Nothing when `stream` is not exactly a header, one block and the end of the stream with its
// CRC and padding.
std::optional<SingleBlockStream> FindSingleBlock(std::span<const std::uint8_t> stream);

}  // namespace bzip2
