#pragma once
// Appends bits to a byte vector, most significant bit first, as bzip2 packs them.

#include <cstdint>
#include <span>
#include <vector>

namespace bzip2 {

class BitAppender {
 public:
  explicit BitAppender(std::vector<std::uint8_t>& out) : out_(out) {}
  // Appends the low `count` bits of `value` (at most 32).
  void Append(std::uint64_t value, int count);
  // Appends the bits [first, end) of `bytes`.
  void AppendBits(std::span<const std::uint8_t> bytes, std::uint64_t first, std::uint64_t end);
  // Pads with zero bits to a whole byte.
  void Finish();

 private:
  std::vector<std::uint8_t>& out_;
  std::uint64_t pending_ = 0;  // bits not yet in `out_`, right-aligned
  int pendingCount_ = 0;
};

}  // namespace bzip2
