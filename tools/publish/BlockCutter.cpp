#include "BlockCutter.h"

#include <algorithm>

namespace publish {

std::size_t BlockCutter::Fit(std::span<const std::uint8_t> bytes) {
  const std::size_t limit = std::min(bytes.size(), kMaxPieceInput - input_);
  std::size_t measured = measured_;
  std::uint8_t runByte = runByte_;
  std::size_t runLength = runLength_;
  std::size_t taken = 0;
  for (; taken < limit; ++taken) {
    const std::uint8_t byte = bytes[taken];
    std::size_t grows = 1;
    std::size_t length = 1;
    if (byte == runByte && runLength != 0 && runLength < 255) {
      length = runLength + 1;
      // The fourth byte of a run brings its count byte along; later ones cost nothing.
      grows = length < 4 ? 1 : length == 4 ? 2 : 0;
    }
    if (measured + grows > kBlockCapacity) {
      break;
    }
    measured += grows;
    runByte = byte;
    runLength = length;
  }
  measured_ = measured;
  runByte_ = runByte;
  runLength_ = runLength;
  input_ += taken;
  return taken;
}

}  // namespace publish
