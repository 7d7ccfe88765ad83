#pragma once
// Where to cut a file into pieces that compress into exactly one level-9 block each.
// bzip2's first stage turns every run of 4 to 255 equal bytes into those 4 bytes and a count
// byte, and a level-9 block holds at most 899,981 bytes of that stage's output. The cutter
// follows that output's length byte by byte, so a piece ends where its block is full: blocks as
// big as `bzip2 -9` makes them, whatever runs the data holds.

#include <cstddef>
#include <cstdint>
#include <span>

namespace publish {

class BlockCutter {
 public:
  static constexpr std::size_t kBlockCapacity = 899981;
  // Runs shrink in the first stage, so long runs could make one piece tens of megabytes; a
  // smaller piece costs a few bytes of output and keeps the memory of pieces in flight bounded.
  static constexpr std::size_t kMaxPieceInput = 4u << 20;

  // How many bytes from the front of `bytes` still fit in the current piece; fewer than all
  // means the piece is full and the rest begins the next one.
  std::size_t Fit(std::span<const std::uint8_t> bytes);

  // Starts a new, empty piece.
  void NextPiece() { *this = BlockCutter(); }

  // The first stage's output for the piece so far.
  std::size_t MeasuredLength() const { return measured_; }

 private:
  std::size_t measured_ = 0;
  std::size_t input_ = 0;
  std::uint8_t runByte_ = 0;
  std::size_t runLength_ = 0;  // 0 before the first byte; a run longer than 255 starts anew
};

}  // namespace publish
