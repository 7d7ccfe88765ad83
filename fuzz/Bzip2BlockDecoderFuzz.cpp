// bzip2::BlockDecoder against libbz2 on the same block: both take it or both refuse it, and when
// both take it they give the same bytes. libbz2 decodes the block as a stream of its own (header,
// block, end of stream with the block's CRC). A block marked as randomised is left out: the
// decoder leaves those to libbz2.
//
// The first byte of the input chooses how the rest makes a block:
//   even: raw bits after the block magic, the low three bits of the second byte cut off the end
//         and its next four choose the level (the seeds are real blocks, so mutations stay close
//         to valid ones);
//   odd:  a hand-made block of any last column (the rest after four bytes of level and origin),
//         given the CRC of what the decoder makes of it, so that libbz2 checks those bytes.

#include <bzlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bzip2/BitWriter.h"
#include "bzip2/BlockAssembler.h"
#include "bzip2/BlockDecoder.h"
#include "bzip2/Crc.h"
#include "bzip2/SingleBlock.h"

namespace {

constexpr std::size_t kMaxInput = 64 * 1024;

struct Outcome {
  bool taken = false;
  bool unsupported = false;
  std::string bytes;
};

Outcome Ours(bzip2::BlockDecoder& decoder, const bzip2::BlockBits& bits, int level) {
  Outcome outcome;
  bzip2::Result result = decoder.Start(bits, level);
  outcome.unsupported = decoder.Unsupported();
  static std::vector<std::uint8_t> buffer(
      1 << 16);  // kept: a fresh one per input was most of the time
  while (result == bzip2::Result::Ok) {
    std::size_t produced = 0;
    result = decoder.Read(buffer, produced);
    outcome.bytes.append(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(produced));
  }
  outcome.taken = result == bzip2::Result::End;
  return outcome;
}

Outcome Libbz2(const std::vector<std::uint8_t>& stream) {
  Outcome outcome;
  bz_stream z{};
  if (BZ2_bzDecompressInit(&z, 0, 0) != BZ_OK) {
    std::abort();
  }
  z.next_in = reinterpret_cast<char*>(const_cast<std::uint8_t*>(stream.data()));
  z.avail_in = static_cast<unsigned>(stream.size());
  static std::vector<char> buffer(1 << 16);
  int status = BZ_OK;
  do {
    z.next_out = buffer.data();
    z.avail_out = static_cast<unsigned>(buffer.size());
    status = BZ2_bzDecompress(&z);
    outcome.bytes.append(buffer.data(), buffer.size() - z.avail_out);
  } while (status == BZ_OK && (z.avail_in > 0 || z.avail_out == 0));
  outcome.taken = status == BZ_STREAM_END && z.avail_in == 0;
  BZ2_bzDecompressEnd(&z);
  return outcome;
}

void Compare(bzip2::BlockDecoder& decoder, const std::vector<std::uint8_t>& stream,
             const bzip2::BlockBits& bits, int level) {
  const Outcome ours = Ours(decoder, bits, level);
  if (ours.unsupported) {
    return;
  }
  const Outcome theirs = Libbz2(stream);
  if (ours.taken != theirs.taken || (ours.taken && ours.bytes != theirs.bytes)) {
    std::abort();
  }
}

// Header, block magic, the input's bits, the end of the stream with the block's CRC.
void RawBlock(bzip2::BlockDecoder& decoder, const std::uint8_t* data, std::size_t size) {
  if (size < 2) {
    return;
  }
  const int cut = data[1] & 7;
  const int level = (data[1] >> 3 & 15) % 9 + 1;
  const std::span<const std::uint8_t> body(data + 2, size - 2);
  const std::uint64_t bodyBits = body.size() * 8;
  if (bodyBits < static_cast<std::uint64_t>(cut)) {
    return;
  }
  bzip2::BitWriter bits;
  for (const char c : {'B', 'Z', 'h'}) {
    bits.Write(static_cast<std::uint8_t>(c), 8);
  }
  bits.Write(static_cast<std::uint64_t>('0' + level), 8);
  bits.Write(bzip2::kBlockMagic >> 24, 24);
  bits.Write(bzip2::kBlockMagic & 0xFFFFFF, 24);
  bits.Append(body, 0, bodyBits - static_cast<std::uint64_t>(cut));
  const std::uint64_t end =
      bzip2::kStreamHeaderBits + bzip2::kMagicBits + bodyBits - static_cast<std::uint64_t>(cut);
  bits.Write(bzip2::kEndOfStreamMagic >> 24, 24);
  bits.Write(bzip2::kEndOfStreamMagic & 0xFFFFFF, 24);
  bits.Write(bzip2::ReadBits(body, 0, 32), 32);  // a single block's stream CRC is its own
  bits.PadToByte();
  const std::vector<std::uint8_t> stream = bits.TakeWholeBytes();
  Compare(decoder, stream, {stream, bzip2::kStreamHeaderBits, end}, level);
}

void HandMadeBlock(bzip2::BlockDecoder& decoder, const std::uint8_t* data, std::size_t size) {
  if (size < 5) {
    return;
  }
  bzip2::assembler::HandMadeBlock block;
  block.level = data[1] % 9 + 1;
  block.origin = (std::uint32_t{data[2]} << 16 | std::uint32_t{data[3]} << 8 | data[4]) %
                 static_cast<std::uint32_t>(size - 4);  // mostly inside the block, once past it
  block.column.assign(data + 5, data + size);
  if (block.column.empty()) {
    return;
  }
  std::vector<std::uint8_t> stream = bzip2::assembler::Stream(block);
  const auto found = bzip2::FindSingleBlock(stream);
  if (!found) {
    std::abort();  // the assembler writes one block
  }
  const std::uint64_t blockEnd = found->block.end;
  const bzip2::BlockBits bits{stream, bzip2::kStreamHeaderBits, blockEnd};
  const Outcome first = Ours(decoder, bits, block.level);
  bzip2::BlockCrc crc;
  crc.Update(
      std::span(reinterpret_cast<const std::uint8_t*>(first.bytes.data()), first.bytes.size()));
  block.crc = crc.Value();
  stream = bzip2::assembler::Stream(block);
  Compare(decoder, stream, {stream, bzip2::kStreamHeaderBits, blockEnd}, block.level);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) {
    return -1;
  }
  if (size == 0) {
    return 0;
  }
  static bzip2::BlockDecoder decoder;  // reused, as the pipeline's workers reuse theirs
  if ((data[0] & 1) == 0) {
    RawBlock(decoder, data, size);
  } else {
    HandMadeBlock(decoder, data, size);
  }
  return 0;
}
