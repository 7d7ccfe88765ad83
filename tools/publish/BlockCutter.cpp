#include "BlockCutter.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace publish {
namespace {

// Eight bytes in which no byte equals the one before it (the first compared with `previous`)
// are eight bytes of the first stage's output, whatever came before.
bool NoEqualNeighbours(const std::uint8_t* bytes, std::uint8_t previous) {
  static_assert(std::endian::native == std::endian::little);
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  const std::uint64_t differences = word ^ ((word << 8) | previous);
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  return ((differences - kOnes) & ~differences & kHighs) == 0;  // no byte of it is zero
}

}  // namespace

std::size_t BlockCutter::Fit(std::span<const std::uint8_t> bytes) {
  const std::size_t limit = std::min(bytes.size(), kMaxPieceInput - input_);
  std::size_t measured = measured_;
  std::uint8_t runByte = runByte_;
  std::size_t runLength = runLength_;
  std::size_t taken = 0;
  while (taken < limit) {
    if (runLength != 0 && taken + 8 <= limit && measured + 8 <= kBlockCapacity &&
        NoEqualNeighbours(bytes.data() + taken, runByte)) {
      taken += 8;
      measured += 8;
      runByte = bytes[taken - 1];
      runLength = 1;
      continue;
    }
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
    ++taken;
  }
  measured_ = measured;
  runByte_ = runByte;
  runLength_ = runLength;
  input_ += taken;
  return taken;
}

}  // namespace publish
