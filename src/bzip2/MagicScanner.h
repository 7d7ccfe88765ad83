#pragma once
// Finds the block magic and the end-of-stream magic at every bit position of a byte stream that
// arrives in pieces. A compressed block carries no length, so these 48-bit marks are the only
// way to find where blocks may begin without decoding what comes before. Compressed data can
// hold a mark by chance: a find is a candidate, which decoding confirms or rejects.

#include <cstdint>
#include <span>
#include <vector>

namespace bzip2 {

struct MagicFind {
  enum class Kind { Block, EndOfStream };
  std::uint64_t bit = 0;  // the mark's first bit, counted from the first byte ever scanned
  Kind kind = Kind::Block;
};

class MagicScanner {
 public:
  // Scans the next bytes and appends what they complete to `finds`, in order of position.
  void Scan(std::span<const std::uint8_t> bytes, std::vector<MagicFind>& finds);
  std::uint64_t BytesScanned() const { return scanned_; }

 private:
  std::uint64_t window_ = 0;  // the last eight bytes scanned
  std::uint64_t scanned_ = 0;
};

}  // namespace bzip2
