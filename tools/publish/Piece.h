#pragma once
// A piece of a file that becomes exactly one bzip2 block, compressed on its own by libbz2.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bzip2/SingleBlock.h"

namespace publish {

struct Piece {
  std::vector<std::uint8_t> input;                // emptied once compressed
  std::vector<std::uint8_t> stream;               // the piece as a single-block level-9 stream
  std::optional<bzip2::SingleBlockStream> block;  // in `stream`; nothing when compression failed
  std::string failure;                            // what went wrong, when it did
  bool compressed = false;                        // guarded by the pool's lock
};

// Compresses `piece` at level 9 as a stream of its own and finds its one block.
void CompressPiece(Piece& piece);

}  // namespace publish
