#include "bzip2/BlockEncoder.h"

#include <stdexcept>
#include <string>

#include "bzip2/BitPacker.h"
#include "bzip2/Bits.h"
#include "bzip2/CodeLengths.h"
#include "bzip2/SlicedCrc.h"

namespace bzip2 {
namespace {

// Runs of 4 to 255 equal bytes become their first four and a count of the rest; a longer run
// starts again after 255.
void RunLengthCode(std::span<const std::uint8_t> piece, std::vector<std::uint8_t>& out) {
  // A run of four becomes five bytes: the output is at most 5/4 of the input.
  out.resize(piece.size() + piece.size() / 4 + 1);
  std::uint8_t* to = out.data();
  const std::uint8_t* from = piece.data();
  const std::uint8_t* const end = from + piece.size();
  while (from < end) {
    const std::uint8_t byte = *from;
    const std::uint8_t* runEnd = from + 1;
    const std::uint8_t* const longest = end - from > 255 ? from + 255 : end;
    while (runEnd < longest && *runEnd == byte) {
      ++runEnd;
    }
    const auto run = static_cast<std::size_t>(runEnd - from);
    if (run >= 4) {
      to[0] = to[1] = to[2] = to[3] = byte;
      to[4] = static_cast<std::uint8_t>(run - 4);
      to += 5;
    } else {
      for (std::size_t i = 0; i < run; ++i) {
        *to++ = byte;
      }
    }
    from = runEnd;
  }
  out.resize(static_cast<std::size_t>(to - out.data()));
}

}  // namespace

void BlockEncoder::Encode(std::span<const std::uint8_t> piece, EncodedBlock& out) {
  if (piece.empty()) {
    throw std::invalid_argument("a bzip2 block cannot be empty");
  }
  RunLengthCode(piece, firstStage_);
  if (firstStage_.size() > kMaxFirstStageBytes) {
    throw std::invalid_argument("a piece of " + std::to_string(piece.size()) + " bytes makes " +
                                std::to_string(firstStage_.size()) +
                                " bytes in the first stage, more than a level-9 block holds");
  }
  SlicedCrc crc;
  crc.Update(piece);
  out.crc = crc.Value();

  const std::uint32_t origin = sorter_.Transform(firstStage_, lastColumn_);
  MoveToFrontCode(lastColumn_, symbols_);

  // The header, the symbol map and the tables take a few kilobytes; no symbol's code is longer
  // than kMaxEncodedLength bits.
  // Packed where the memory is already there, then copied out at its size.
  const std::size_t bound = symbols_.symbols.size() * kMaxEncodedLength / 8 + 65536;
  if (packed_.size() < bound) {
    packed_.resize(bound);
  }
  BitPacker bits(packed_.data());
  bits.Put(static_cast<std::uint32_t>(kBlockMagic >> 24), 24);
  bits.Put(static_cast<std::uint32_t>(kBlockMagic & 0xFFFFFF), 24);
  bits.Put(out.crc, 32);
  bits.Put(0, 1);  // not randomised
  bits.Put(origin, 24);
  // Which sixteenths of the byte values are in use, then the values in use in each of them.
  std::uint32_t ranges = 0;
  for (int byte = 0; byte < 256; ++byte) {
    if (symbols_.inUse[static_cast<std::size_t>(byte)]) {
      ranges |= 0x8000u >> (byte / 16);
    }
  }
  bits.Put(ranges, 16);
  for (int range = 0; range < 16; ++range) {
    if ((ranges & (0x8000u >> range)) == 0) {
      continue;
    }
    std::uint32_t values = 0;
    for (int i = 0; i < 16; ++i) {
      if (symbols_.inUse[static_cast<std::size_t>(range * 16 + i)]) {
        values |= 0x8000u >> i;
      }
    }
    bits.Put(values, 16);
  }
  tables_.Write(symbols_, bits);
  out.bitCount = bits.Finish();
  out.bytes.assign(packed_.begin(),
                   packed_.begin() + static_cast<std::ptrdiff_t>((out.bitCount + 7) / 8));
}

}  // namespace bzip2
