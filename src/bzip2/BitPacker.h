#pragma once
// Writes the compressor's bit fields, most significant bit first, into memory that the caller
// made big enough: a word at a time, with no checks, since the coded symbols are most of a
// block's time after sorting.

#include <cstdint>
#include <cstring>

namespace bzip2 {

class BitPacker {
 public:
  explicit BitPacker(std::uint8_t* out) : begin_(out), out_(out) {}

  // The low `count` bits of `value` (count 1 to 32); higher bits of `value` must be zero.
  void Put(std::uint32_t value, int count) {
    pending_ = (pending_ << count) | value;
    pendingBits_ += count;
    if (pendingBits_ >= 32) {
      pendingBits_ -= 32;
      const std::uint32_t word =
          __builtin_bswap32(static_cast<std::uint32_t>(pending_ >> pendingBits_));
      std::memcpy(out_, &word, sizeof word);
      out_ += sizeof word;
    }
  }

  // Zero bits up to a byte; returns the number of bits put.
  std::uint64_t Finish() {
    const std::uint64_t bits =
        static_cast<std::uint64_t>(out_ - begin_) * 8 + static_cast<std::uint64_t>(pendingBits_);
    while (pendingBits_ > 0) {
      const int take = pendingBits_ >= 8 ? 8 : pendingBits_;
      pendingBits_ -= take;
      *out_++ = static_cast<std::uint8_t>((pending_ >> pendingBits_) << (8 - take));
    }
    return bits;
  }

 private:
  std::uint8_t* begin_;
  std::uint8_t* out_;
  std::uint64_t pending_ = 0;  // the last pendingBits_ bits are not written yet
  int pendingBits_ = 0;        // below 32 between calls
};

}  // namespace bzip2
