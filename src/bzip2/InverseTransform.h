#pragma once
// Undoing a block's Burrows-Wheeler transform. The decoded symbols give the last column of the
// sorted rotations; each entry of the transform vector packs the row that follows with the byte
// of the row, so that walking the block costs one load per byte. The walk is a chain of
// dependent loads, each likely a cache miss: the block is walked from both ends at once (forwards
// through the vector, backwards through its inverse), so that two misses are always in flight.
//
// Both vectors and the column share one region of huge pages where the system gives them: the
// walk's random loads then rarely miss the address translation cache as well. A level 9 block
// takes 8.1 MB of the region's 8 MiB.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

namespace bzip2 {

class InverseTransform {
 public:
  // Makes room for blocks of up to `capacity` bytes; keeps what it has when that is enough.
  void Reserve(std::size_t capacity);

  // Room for the last column of up to `capacity` bytes, where the caller puts it.
  std::uint8_t* Column() { return column_; }

  // The first `size` bytes of Column() are the last column, `counts` how often each byte occurs
  // in it, `origin` the row of the unrotated block (below `size`). Overwrites the column with the
  // block's bytes in order, exactly as a forward walk from `origin` gives them, even when the
  // column is no valid transform.
  void Undo(std::size_t size, const std::array<std::uint32_t, 256>& counts, std::uint32_t origin);

 private:
  struct Free {
    void operator()(void* region) const { std::free(region); }
  };

  std::size_t capacity_ = 0;
  std::unique_ptr<void, Free> region_;
  std::uint32_t* forward_ = nullptr;   // by row: (next row << 8) | the row's first byte
  std::uint32_t* backward_ = nullptr;  // by row: (previous row << 8) | its last byte
  std::uint8_t* column_ = nullptr;
};

}  // namespace bzip2
