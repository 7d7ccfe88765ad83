#pragma once
// Undoing a block's Burrows-Wheeler transform. The decoded symbols give the last column of the
// sorted rotations; each entry of the transform vector packs the row that follows with the byte
// of the row, so that walking the block costs one load per byte. The walk is a chain of
// dependent loads, each likely a cache miss: the block is walked from both ends at once (forwards
// through the vector, backwards through its inverse), so that two misses are always in flight.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace bzip2 {

class InverseTransform {
 public:
  // Makes room for blocks of up to `capacity` bytes; keeps what it has when that is enough.
  void Reserve(std::size_t capacity);

  // `column` is the last column, `counts` how often each byte occurs in it, `origin` the row of
  // the unrotated block (below column.size()). Overwrites `column` with the block's bytes in order,
  // exactly as a forward walk from `origin` gives them, even when the column is no valid
  // transform.
  void Undo(std::span<std::uint8_t> column, const std::array<std::uint32_t, 256>& counts,
            std::uint32_t origin);

 private:
  std::size_t capacity_ = 0;
  std::unique_ptr<std::uint32_t[]> forward_;   // by row: (next row << 8) | the row's first byte
  std::unique_ptr<std::uint32_t[]> backward_;  // by row: (previous row << 8) | its last byte
};

}  // namespace bzip2
