/*
 * Packs bits through a small accumulator: Append shifts new bits in below the waiting ones and
 * moves out the whole bytes, so fewer than 8 bits wait between calls until Finish pads them.
 */
#include "bzip2/BitCopy.h"

#include "bzip2/Bits.h"

namespace bzip2 {

void BitAppender::Append(std::uint64_t value, int count) {
  // With at most 7 bits waiting, 32 more make 39, which the 64-bit word holds.
  pending_ = (pending_ << count) | (value & ((1ull << count) - 1));
  pendingCount_ += count;
  while (pendingCount_ >= 8) {
    pendingCount_ -= 8;
    out_.push_back(static_cast<std::uint8_t>(pending_ >> pendingCount_));
  }
  pending_ &= (1ull << pendingCount_) - 1;
}

void BitAppender::AppendBits(std::span<const std::uint8_t> bytes, std::uint64_t first,
                             std::uint64_t end) {
  // Up to a whole byte of the source first, then whole bytes shifted by the same amount.
  while (first < end && (first % 8 != 0)) {
    Append(ReadBits(bytes, first, 1), 1);
    ++first;
  }
  const std::uint64_t wholeBytes = (end - first) / 8;
  out_.reserve(out_.size() + wholeBytes + 1);
  const std::size_t from = first / 8;
  for (std::uint64_t i = 0; i < wholeBytes; ++i) {
    Append(bytes[from + i], 8);
  }
  first += wholeBytes * 8;
  if (end > first) {
    const int rest = static_cast<int>(end - first);
    Append(ReadBits(bytes, first, rest), rest);
  }
}

void BitAppender::Finish() {
  // On a byte boundary nothing is added, so a second call changes nothing.
  if (pendingCount_ > 0) {
    Append(0, 8 - pendingCount_);
  }
}

}  // namespace bzip2
