// bzip2::BlockEncoder against libbz2: every piece it takes becomes one block that libbz2, reading
// it as a stream of its own, decodes back to the piece, CRCs checked. The first byte of the input
// says how many times the rest is repeated (1 to 16) to make the piece, so that periodic pieces
// and long recurring ends, which the rotation sorter treats apart, come up often.

#include <bzlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "bzip2/BlockEncoder.h"
#include "bzip2/StreamJoiner.h"

namespace {

constexpr std::size_t kMaxInput = 1 << 20;

std::vector<std::uint8_t> Libbz2(const std::vector<std::uint8_t>& stream, std::size_t expected) {
  std::vector<std::uint8_t> out(expected + 1);  // one more: a longer output shows
  auto size = static_cast<unsigned>(out.size());
  if (BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out.data()), &size,
                                 const_cast<char*>(reinterpret_cast<const char*>(stream.data())),
                                 static_cast<unsigned>(stream.size()), 0, 0) != BZ_OK) {
    std::abort();
  }
  out.resize(size);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) {
    return -1;
  }
  if (size < 2) {
    return 0;
  }
  const int times = data[0] % 16 + 1;
  std::vector<std::uint8_t> piece;
  for (int i = 0; i < times && piece.size() < kMaxInput; ++i) {
    piece.insert(piece.end(), data + 1, data + size);
  }
  static bzip2::BlockEncoder encoder;  // reused, as each publishing thread reuses its own
  bzip2::EncodedBlock block;
  try {
    encoder.Encode(piece, block);
  } catch (const std::invalid_argument&) {
    return 0;  // more than a level-9 block holds after the first stage
  }
  bzip2::StreamJoiner joiner(9);
  joiner.Append(block.Bits(), block.crc);
  if (Libbz2(joiner.Finish(), piece.size()) != piece) {
    std::abort();
  }
  return 0;
}
