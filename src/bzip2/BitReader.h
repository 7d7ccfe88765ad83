#pragma once
// A bit reader for the block decoder's inner loops: a 64-bit window over the bytes, most
// significant bit first, refilled a whole word at a time away from the end of the bytes. Bits
// past the end of the bytes read as zero; Position() then runs past the end, which is how the
// decoder sees that a block claims more bits than it has.

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

namespace bzip2 {

class BitReader {
 public:
  // At least this many bits are in the window after Refill().
  static constexpr int kRefilledBits = 56;

  BitReader() = default;
  BitReader(std::span<const std::uint8_t> bytes, std::uint64_t firstBit)
      : bytes_(bytes), next_(firstBit / 8) {
    Refill();
    Skip(static_cast<int>(firstBit % 8));
  }

  // The bit offset of the next bit to be read.
  std::uint64_t Position() const { return next_ * 8 - static_cast<std::uint64_t>(count_); }

  void Refill() {
    if (next_ + 8 <= bytes_.size()) {
      std::uint64_t word;
      std::memcpy(&word, bytes_.data() + next_, sizeof word);
      // The bits already in the window are the same bits again, so or-ing them in is harmless.
      window_ |= BigEndian(word) >> count_;
      next_ += static_cast<std::uint64_t>((63 - count_) >> 3);
      count_ |= 56;
      return;
    }
    while (count_ < 56) {
      const std::uint64_t byte = next_ < bytes_.size() ? bytes_[next_] : 0u;
      window_ |= byte << (56 - count_);
      ++next_;
      count_ += 8;
    }
  }

  // The next `count` bits (1..32) without taking them; the window must hold them.
  std::uint32_t Peek(int count) const {
    return static_cast<std::uint32_t>(window_ >> (64 - count));
  }
  void Skip(int count) {
    window_ <<= count;
    count_ -= count;
  }
  // Takes `count` bits (1..32), refilling first when the window is short of them.
  std::uint32_t Read(int count) {
    if (count_ < count) {
      Refill();
    }
    const std::uint32_t value = Peek(count);
    Skip(count);
    return value;
  }
  int Available() const { return count_; }

 private:
  static std::uint64_t BigEndian(std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) {
      return __builtin_bswap64(word);
    } else {
      return word;
    }
  }

  std::span<const std::uint8_t> bytes_;
  std::uint64_t next_ = 0;  // the byte the next refill starts at
  std::uint64_t window_ = 0;
  int count_ = 0;  // bits in the window, from its top
};

}  // namespace bzip2
