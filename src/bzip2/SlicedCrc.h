#pragma once
// The block CRC of Crc.h eight bytes at a step ("slicing by eight"), for the decoder's output,
// where the byte-at-a-time table walk was a large share of the time.

#include <cstdint>
#include <span>

namespace bzip2 {

class SlicedCrc {
 public:
  void Update(std::span<const std::uint8_t> bytes);
  std::uint32_t Value() const { return ~state_; }

 private:
  std::uint32_t state_ = 0xFFFFFFFFu;
};

}  // namespace bzip2
