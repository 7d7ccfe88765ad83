#pragma once
// Writes bzip2's bit fields, most significant bit first, and copies long runs of bits that do
// not begin on a byte boundary (a block taken from another stream) a byte at a time, which
// joining the blocks of a big file needs to be quick. Whole bytes can be taken out as they are
// completed, so that a long stream need not stay in memory.

#include <cstdint>
#include <span>
#include <vector>

namespace bzip2 {

class BitWriter {
 public:
  // The low `count` bits of `value` (count at most 64).
  void Write(std::uint64_t value, int count);

  // The bits [first, end) of `bytes`, numbered as ReadBits numbers them.
  void Append(std::span<const std::uint8_t> bytes, std::uint64_t first, std::uint64_t end);

  // Fills the unfinished byte, if any, with zero bits.
  void PadToByte();

  // Moves out the whole bytes written so far; the bits of an unfinished byte stay.
  std::vector<std::uint8_t> TakeWholeBytes();

 private:
  void WriteFewBits(unsigned value, int count);  // count at most 8

  std::vector<std::uint8_t> whole_;
  std::uint8_t partial_ = 0;  // the unfinished byte's bits, from the top
  int partialBits_ = 0;       // 0 to 7
};

}  // namespace bzip2
