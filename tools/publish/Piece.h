#pragma once
// A piece of a file that becomes exactly one bzip2 block, compressed on its own.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bzip2/BlockEncoder.h"

namespace publish {

struct Piece {
  std::vector<std::uint8_t> input;           // emptied once compressed
  std::optional<bzip2::EncodedBlock> block;  // nothing when compression failed
  std::string failure;                       // what went wrong, when it did
  bool compressed = false;                   // guarded by the pool's lock
};

// Compresses `piece` into one level-9 block.
void CompressPiece(Piece& piece);

}  // namespace publish
