#pragma once
// Compresses one piece of a file into one bzip2 block: the first run-length stage, the sorted
// rotations' last column, move-to-front with runs of zeros, Huffman tables chosen per group of
// 50 symbols. The block's bits go to a StreamJoiner as they are, with the block's CRC.
// Pure computation; an encoder keeps its buffers from block to block, so each thread has one.

#include <cstdint>
#include <span>
#include <vector>

#include "bzip2/MoveToFront.h"
#include "bzip2/RotationSorter.h"
#include "bzip2/SingleBlock.h"
#include "bzip2/TableCoder.h"

namespace bzip2 {

struct EncodedBlock {
  std::vector<std::uint8_t> bytes;  // the block from its magic on, zero bits up to a byte
  std::uint64_t bitCount = 0;
  std::uint32_t crc = 0;  // of the piece's bytes, as stored in the block

  BlockBits Bits() const { return {bytes, 0, bitCount}; }
};

class BlockEncoder {
 public:
  // A level-9 block holds up to this many bytes of the first stage's output.
  static constexpr std::size_t kMaxFirstStageBytes = 900000;

  // `piece` must not be empty and its first stage must fit a level-9 block (as the publishing
  // tool's cutter makes sure); otherwise this throws std::invalid_argument.
  void Encode(std::span<const std::uint8_t> piece, EncodedBlock& out);

 private:
  std::vector<std::uint8_t> firstStage_;
  std::vector<std::uint8_t> lastColumn_;
  std::vector<std::uint8_t> packed_;
  RotationSorter sorter_;
  MoveToFrontSymbols symbols_;
  TableCoder tables_;
};

}  // namespace bzip2
