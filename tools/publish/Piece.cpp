#include "Piece.h"

#include <exception>
#include <string>

namespace publish {
namespace {

// An encoder keeps some 8 MB of buffers; each thread keeps its own, so that the system does not
// map and clear fresh pages for every block.
thread_local bzip2::BlockEncoder encoder;

}  // namespace

void CompressPiece(Piece& piece) {
  try {
    bzip2::EncodedBlock block;
    encoder.Encode(piece.input, block);
    piece.block = std::move(block);
  } catch (const std::exception& error) {
    piece.failure = "a piece of " + std::to_string(piece.input.size()) +
                    " bytes could not be compressed (" + error.what() +
                    "; a fault of launcher-publish: please report it)";
  }
}

}  // namespace publish
