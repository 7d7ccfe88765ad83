// Block compression speed on one core: our bzip2::BlockEncoder against libbz2 at level 9 on the
// same pieces (cut as launcher-publish cuts them, a block each).
//   bzip2_encode_blocks ours|libbz2 FILE [OUT]
// Prints the pieces, the compressed size, the time and MB/s (compression only, the file already
// read); with OUT it writes the blocks joined into one stream, for `bzip2 -t`.
// Built with -DLAUNCHER_BZIP2_BENCH=ON; never shipped.

#include <bzlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <vector>

#include "BlockCutter.h"
#include "bzip2/BlockEncoder.h"
#include "bzip2/SingleBlock.h"
#include "bzip2/StreamJoiner.h"

namespace {

std::vector<std::span<const std::uint8_t>> Cut(const std::vector<std::uint8_t>& data) {
  std::vector<std::span<const std::uint8_t>> pieces;
  std::span<const std::uint8_t> rest(data);
  while (!rest.empty()) {
    publish::BlockCutter cutter;
    const std::size_t fits = cutter.Fit(rest);
    pieces.push_back(rest.first(fits));
    rest = rest.subspan(fits);
  }
  return pieces;
}

struct Compressed {
  std::vector<std::uint8_t> bytes;  // the block's bits, or a single-block stream
  bzip2::BlockBits bits;
  std::uint32_t crc = 0;
};

Compressed Libbz2(std::span<const std::uint8_t> piece) {
  Compressed out;
  out.bytes.resize(piece.size() + piece.size() / 100 + 1024);
  auto size = static_cast<unsigned>(out.bytes.size());
  if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.bytes.data()), &size,
                               const_cast<char*>(reinterpret_cast<const char*>(piece.data())),
                               static_cast<unsigned>(piece.size()), 9, 0, 0) != BZ_OK) {
    std::fprintf(stderr, "libbz2 failed\n");
    std::exit(1);
  }
  out.bytes.resize(size);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc != 3 && argc != 4) ||
      (std::strcmp(argv[1], "ours") != 0 && std::strcmp(argv[1], "libbz2") != 0)) {
    std::fprintf(stderr, "usage: %s ours|libbz2 FILE [OUT]\n", argv[0]);
    return 2;
  }
  const bool ours = std::strcmp(argv[1], "ours") == 0;
  std::ifstream file(argv[2], std::ios::binary);
  const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(file)), {});
  const auto pieces = Cut(data);
  std::vector<Compressed> blocks(pieces.size());

  const auto start = std::chrono::steady_clock::now();
  bzip2::BlockEncoder encoder;
  bzip2::EncodedBlock encoded;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (ours) {
      encoder.Encode(pieces[i], encoded);
      blocks[i].bytes = std::move(encoded.bytes);
      blocks[i].bits = {blocks[i].bytes, 0, encoded.bitCount};
      blocks[i].crc = encoded.crc;
    } else {
      blocks[i] = Libbz2(pieces[i]);
    }
  }
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;

  std::uint64_t bits = 0;
  for (auto& block : blocks) {
    if (!ours) {
      const auto found = bzip2::FindSingleBlock(block.bytes);
      block.bits = found->block;
      block.crc = found->blockCrc;
    }
    bits += block.bits.end - block.bits.first;
  }
  std::printf("%s: %zu blocks, %.1f MB in, %llu bytes of blocks, %.3f s: %.2f MB/s\n", argv[1],
              blocks.size(), static_cast<double>(data.size()) / 1e6,
              static_cast<unsigned long long>((bits + 7) / 8), seconds.count(),
              static_cast<double>(data.size()) / 1e6 / seconds.count());
  if (argc == 4) {
    bzip2::StreamJoiner joiner(9);
    for (const auto& block : blocks) {
      joiner.Append(block.bits, block.crc);
    }
    const std::vector<std::uint8_t> stream = joiner.Finish();
    std::ofstream(argv[3], std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.data()),
               static_cast<std::streamsize>(stream.size()));
  }
  return 0;
}
