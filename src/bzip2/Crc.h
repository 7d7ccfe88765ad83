#pragma once
// bzip2's checksums. A block's CRC is CRC-32 with the polynomial 0x04C11DB7 taken most significant
// bit first (not the reflected form of zlib), started at all ones and inverted at the end. A
// stream's combined CRC folds the blocks' CRCs in order.

#include <cstddef>
#include <cstdint>
#include <span>

namespace bzip2 {

class BlockCrc {
 public:
  void Update(std::span<const std::uint8_t> bytes);
  void Update(std::uint8_t byte, std::size_t repeat);
  std::uint32_t Value() const { return ~state_; }

 private:
  std::uint32_t state_ = 0xFFFFFFFFu;
};

// The stream's CRC after one more block.
constexpr std::uint32_t CombineStreamCrc(std::uint32_t stream, std::uint32_t block) {
  return ((stream << 1) | (stream >> 31)) ^ block;
}

}  // namespace bzip2
