/*
 * Fills one unfinished byte from the top and moves it to whole_ once it has 8 bits. Write and both
 * ends of Append go through WriteFewBits, while Append's middle takes whole source bytes from
 * whatever bit offset partialBits_ stands at.
 */
#include "bzip2/BitWriter.h"

#include <algorithm>
#include <utility>

namespace bzip2 {

void BitWriter::WriteFewBits(unsigned value, int count) {
  while (count > 0) {
    // With 6 bits filled, writing the 5 bits 10110 puts 10 in the last two places, then 110 at the
    // top of the next byte.
    const int take = std::min(8 - partialBits_, count);
    const unsigned bits = (value >> (count - take)) & ((1u << take) - 1);
    partial_ = static_cast<std::uint8_t>(partial_ | (bits << (8 - partialBits_ - take)));
    partialBits_ += take;
    count -= take;
    if (partialBits_ == 8) {
      whole_.push_back(partial_);
      partial_ = 0;
      partialBits_ = 0;
    }
  }
}

void BitWriter::Write(std::uint64_t value, int count) {
  while (count > 8) {
    count -= 8;
    WriteFewBits(static_cast<unsigned>(value >> count) & 0xFFu, 8);
  }
  WriteFewBits(static_cast<unsigned>(value) & ((1u << count) - 1), count);
}

void BitWriter::Append(std::span<const std::uint8_t> bytes, std::uint64_t first,
                       std::uint64_t end) {
  if (first >= end) {
    return;
  }
  // Up to the source's next byte boundary, then whole source bytes, then the last few bits.
  const auto head = static_cast<int>(std::min<std::uint64_t>((8 - first % 8) % 8, end - first));
  if (head > 0) {
    // For bits 10 to 12, head is 3 and the byte shifts right by 3; Write masks off the two bits
    // before them.
    Write(bytes[first / 8] >> (8 - first % 8 - static_cast<std::uint64_t>(head)), head);
    first += static_cast<std::uint64_t>(head);
  }
  const std::uint64_t wholeBytes = (end - first) / 8;
  const std::uint8_t* source = bytes.data() + first / 8;
  if (partialBits_ == 0) {
    whole_.insert(whole_.end(), source, source + wholeBytes);
  } else {
    // Each source byte completes the unfinished byte, and its low bits begin the next one.
    const std::size_t start = whole_.size();
    whole_.resize(start + wholeBytes);
    std::uint8_t* target = whole_.data() + start;
    // Whole bytes leave partialBits_ as it was: with 3 bits held, a source byte gives 5 bits to
    // this byte and 3 to the next.
    const int shift = partialBits_;
    unsigned carry = partial_;
    for (std::uint64_t i = 0; i < wholeBytes; ++i) {
      target[i] = static_cast<std::uint8_t>(carry | (source[i] >> shift));
      carry = (source[i] << (8 - shift)) & 0xFFu;
    }
    partial_ = static_cast<std::uint8_t>(carry);
  }
  first += wholeBytes * 8;
  const auto tail = static_cast<int>(end - first);
  if (tail > 0) {
    Write(bytes[first / 8] >> (8 - tail), tail);
  }
}

void BitWriter::PadToByte() {
  if (partialBits_ > 0) {
    whole_.push_back(partial_);
    partial_ = 0;
    partialBits_ = 0;
  }
}

std::vector<std::uint8_t> BitWriter::TakeWholeBytes() {
  // Leaves whole_ empty, so the next call returns only later bytes.
  return std::exchange(whole_, {});
}

}  // namespace bzip2
