#pragma once
// Undoing a block's Burrows-Wheeler transform. The decoded symbols give the last column of the
// sorted rotations; each entry of the transform vector packs the row that follows with the byte
// of the row, so that walking the block costs one load per byte.
//
// The walk is a chain of dependent loads over megabytes, nearly each a cache miss, so a single
// walk waits on memory for almost every byte. Instead, many walks start at once from rows spread
// over the vector; each one ends where it reaches a row another one started from, and the pieces
// are then joined in the order the rows link them. The processor keeps many misses in flight.
//
// The vector, the pieces, the column and the marks of the starting rows share one region of huge
// pages where the system gives them, so that the random loads rarely miss the address translation
// cache too. A level 9 block takes 8.2 MB of the region's 8 MiB.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace bzip2 {

class InverseTransform {
 public:
  // Makes room for blocks of up to `capacity` bytes; keeps what it has when that is enough.
  void Reserve(std::size_t capacity);

  // Room for the last column of up to `capacity` bytes, where the caller puts it.
  std::uint8_t* Column() { return column_; }

  // The first `size` bytes of Column() are the last column, `counts` how often each byte occurs
  // in it, `origin` the row of the unrotated block (below `size`). Overwrites the column with the
  // block's bytes in order, exactly as a single walk from `origin` gives them, even when the
  // column is no valid transform.
  void Undo(std::size_t size, const std::array<std::uint32_t, 256>& counts, std::uint32_t origin);

 private:
  void WalkOnce(std::size_t size, std::uint32_t origin);
  bool WalkInPieces(std::size_t size, std::uint32_t origin);

  struct Free {
    void operator()(void* region) const { std::free(region); }
  };

  std::size_t capacity_ = 0;
  std::unique_ptr<void, Free> region_;
  std::uint32_t* vector_ = nullptr;  // by row: (next row << 8) | the row's first byte
  std::uint8_t* pieces_ = nullptr;   // 4 bytes per row of room for the walks' pieces
  std::uint8_t* column_ = nullptr;
  std::uint64_t* starts_ = nullptr;  // a bit per row: a walk started there
};

}  // namespace bzip2
