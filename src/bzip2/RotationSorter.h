#pragma once
// The block-sorting transform of a compressor: the last column of the block's cyclic rotations in
// sorted order, and the row of the block itself. bzip2 sorts rotations, not suffixes: where one
// suffix is a prefix of another the two orders differ, and the decoder follows the rotations.
//
// Blocks without long repeats (random or encoded data) are sorted by their first bytes into
// buckets and then by five bytes at a time; blocks with long repeats (text rows, tables) go to
// libdivsufsort, whose suffix order is then mended where it differs from the rotations' order.
// Equal rotations of a periodic block may come in any order: the output is the same.

#include <cstdint>
#include <span>
#include <vector>

namespace bzip2 {

class RotationSorter {
 public:
  // Writes the last column to `lastColumn` (resized to the block's length) and returns the row
  // of the block itself. The block must hold 1 byte to 16 MiB.
  std::uint32_t Transform(std::span<const std::uint8_t> block,
                          std::vector<std::uint8_t>& lastColumn);

 private:
  // Sorts by bucket and then eight bytes at a time; false when the block repeats itself so
  // much that libdivsufsort is the quicker way, leaving rows_ unfinished.
  bool SortByPrefixes();
  // Sorts the rotations in rows_[begin, end), which share their first `depth` bytes.
  bool SortRange(std::size_t begin, std::size_t end, std::size_t depth);
  void SortSuffixesThenMend();
  void SortDoubledBlock();

  // Counts the eight-byte steps past kDeepFrom as deep work.
  bool RotationLess(std::uint32_t a, std::uint32_t b, std::size_t depth);
  std::uint64_t KeyAt(std::size_t position) const;

  std::size_t length_ = 0;
  std::vector<std::uint8_t> doubled_;  // the block twice, and a few bytes more, for reading on
  std::vector<std::int32_t> rows_;     // the rotations' starts in sorted order
  std::vector<std::uint64_t> keyed_;
  std::vector<std::uint32_t> bucketStart_;  // by the first two bytes
  std::vector<std::uint32_t> bucketOfRotation_;
  std::size_t deepWork_ = 0;  // rotations compared past their first ten bytes
};

}  // namespace bzip2
