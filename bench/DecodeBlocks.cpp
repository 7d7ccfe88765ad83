// Block decoding speed: our bzip2::BlockDecoder against libbz2 on the same blocks, one core.
//   bzip2_decode_blocks prepare FILE [MB] [random|mixed] [BYTES]
//                                           writes single-block streams of ~MB (default 120) of
//                                           semi-compressible data: base64 text, repetitive
//                                           rows and random bytes, compressed at level 9 (or
//                                           of random bytes only: incompressible data), each
//                                           of BYTES input bytes (default: a whole block; 1500
//                                           measures the fixed cost of small files' blocks)
//   bzip2_decode_blocks ours FILE           decodes every block with bzip2::BlockDecoder
//   bzip2_decode_blocks libbz2 FILE         decodes every block with libbz2, a stream per block
// Each decoding run prints its output size, time and MB/s (decoding only, the file already
// read). Built with -DLAUNCHER_BZIP2_BENCH=ON; never shipped.

#include <bzlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bzip2/BlockDecoder.h"
#include "bzip2/SingleBlock.h"

namespace {

// Measures block decompression in two steps that share a file of records, each a 32-bit length
// followed by one bzip2 stream. Prepare generates data from a fixed seed, cuts it into pieces and
// writes a record for each. A later run loads the records into memory and passes them to one of
// two decoders, which return the total of decoded bytes, or 0 on failure. Only that decoding call
// is timed, and main turns its total into a speed.
constexpr std::size_t kPiece = 850'000;  // one level 9 block whatever the runs do

std::string SemiCompressible(std::size_t size) {
  static const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  static const char* const kNames[] = {"orvane", "quillmoor", "launcher", "update", "patch"};
  std::mt19937_64 random(42);
  std::string data;
  data.reserve(size);
  std::uint64_t row = 0;
  while (data.size() < size) {
    // Kinds 0 to 3 give base64 text, 4 to 7 rows and 8 or 9 random bytes, so chunks come at about
    // 40, 40 and 20 percent. The shares of bytes differ, because chunk sizes do: a text chunk is
    // 200 * 77 = 15,400 bytes, a random one 8,192.
    const std::size_t kind = random() % 10;
    if (kind < 4) {
      for (int line = 0; line < 200; ++line) {
        for (int i = 0; i < 76; ++i) {
          data += kBase64[random() % 64];
        }
        data += '\n';
      }
    } else if (kind < 8) {
      // The row number carries on from one chunk of rows to the next, so rows stay similar without
      // repeating exactly.
      for (int line = 0; line < 400; ++line, ++row) {
        data += std::to_string(row) + ';' + kNames[random() % 5] + ';' +
                std::to_string(random() % 1000) + ";0;0;active\n";
      }
    } else {
      for (int i = 0; i < 8192; ++i) {
        data += static_cast<char>(random());
      }
    }
  }
  // The last chunk usually runs past the requested size; the excess is cut off.
  data.resize(size);
  return data;
}

std::string Random(std::size_t size) {
  std::mt19937_64 random(42);
  std::string data(size, '\0');
  for (char& byte : data) {
    byte = static_cast<char>(random());
  }
  return data;
}

int Prepare(const char* path, std::size_t megabytes, bool random, std::size_t piece) {
  const std::string data =
      random ? Random(megabytes * 1'000'000) : SemiCompressible(megabytes * 1'000'000);
  std::ofstream file(path, std::ios::binary);
  // Worst-case room that libbz2 asks for: the input plus 1 percent plus 600 bytes, so 859,100 for
  // a piece of 850,000.
  std::vector<char> out(piece + piece / 100 + 600);
  for (std::size_t at = 0; at < data.size(); at += piece) {
    // The last piece may be shorter: 120,000,000 bytes in pieces of 850,000 make 141 full ones and
    // one of 150,000.
    const std::size_t size = std::min(piece, data.size() - at);
    // Holds the capacity going in and the compressed length coming out, so it must be set again
    // for each piece.
    auto outSize = static_cast<unsigned>(out.size());
    if (BZ2_bzBuffToBuffCompress(out.data(), &outSize, const_cast<char*>(data.data() + at),
                                 static_cast<unsigned>(size), 9, 0, 0) != BZ_OK) {
      std::fprintf(stderr, "compression failed\n");
      return 1;
    }
    // The prefix is four bytes in the machine's own byte order; Load must read the same type.
    const std::uint32_t length = outSize;
    file.write(reinterpret_cast<const char*>(&length), sizeof length);
    file.write(out.data(), outSize);
  }
  return file ? 0 : 1;
}

std::vector<std::vector<std::uint8_t>> Load(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::vector<std::uint8_t>> streams;
  std::uint32_t length = 0;
  // Ends when no whole length prefix is left. A file that can't be opened gives an empty list.
  while (file.read(reinterpret_cast<char*>(&length), sizeof length)) {
    std::vector<std::uint8_t> stream(length);
    file.read(reinterpret_cast<char*>(stream.data()), length);
    streams.push_back(std::move(stream));
  }
  return streams;
}

std::uint64_t DecodeOurs(const std::vector<std::vector<std::uint8_t>>& streams) {
  // The decoder and its output buffer serve all the blocks, while DecodeLibbz2 sets up a new
  // bz_stream for each.
  bzip2::BlockDecoder decoder;
  std::vector<std::uint8_t> buffer(1 << 16);
  std::uint64_t total = 0;
  for (const auto& stream : streams) {
    const auto found = bzip2::FindSingleBlock(stream);
    if (!found || decoder.Start(found->block, found->level) != bzip2::Result::Ok) {
      std::fprintf(stderr, "block refused: %s\n", decoder.ErrorText().c_str());
      return 0;
    }
    bzip2::Result result = bzip2::Result::Ok;
    while (result == bzip2::Result::Ok) {
      std::size_t produced = 0;
      result = decoder.Read(buffer, produced);
      // Added before the result is tested, so that bytes delivered together with End count too.
      total += produced;
    }
    if (result != bzip2::Result::End) {
      std::fprintf(stderr, "block failed: %s\n", decoder.ErrorText().c_str());
      return 0;
    }
  }
  return total;
}

std::uint64_t DecodeLibbz2(const std::vector<std::vector<std::uint8_t>>& streams) {
  std::vector<char> buffer(1 << 16);
  std::uint64_t total = 0;
  for (const auto& stream : streams) {
    // Zeroed members make libbz2 use its default allocator.
    bz_stream z{};
    BZ2_bzDecompressInit(&z, 0, 0);
    z.next_in = reinterpret_cast<char*>(const_cast<std::uint8_t*>(stream.data()));
    z.avail_in = static_cast<unsigned>(stream.size());
    int status = BZ_OK;
    while (status == BZ_OK) {
      z.next_out = buffer.data();
      z.avail_out = static_cast<unsigned>(buffer.size());
      status = BZ2_bzDecompress(&z);
      total += buffer.size() - z.avail_out;
    }
    // Comes before the status check, so the stream's memory is released on the failure path as
    // well.
    BZ2_bzDecompressEnd(&z);
    if (status != BZ_STREAM_END) {
      std::fprintf(stderr, "libbz2 refused a block: %d\n", status);
      return 0;
    }
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "prepare") == 0) {
    const std::size_t piece = argc > 5 ? std::stoul(argv[5]) : kPiece;
    // A piece of 0 would keep the loop in Prepare from ever advancing.
    if (piece == 0 || piece > kPiece) {
      std::fprintf(stderr, "a stream holds 1 to %zu input bytes\n", kPiece);
      return 2;
    }
    return Prepare(argv[2], argc > 3 ? std::stoul(argv[3]) : 120,
                   argc > 4 && std::strcmp(argv[4], "random") == 0, piece);
  }
  if (argc != 3 || (std::strcmp(argv[1], "ours") != 0 && std::strcmp(argv[1], "libbz2") != 0)) {
    std::fprintf(stderr,
                 "usage: %s prepare FILE [MB] [random|mixed] [BYTES] | ours FILE | libbz2 FILE\n",
                 argv[0]);
    return 2;
  }
  const auto streams = Load(argv[2]);
  const auto start = std::chrono::steady_clock::now();
  const std::uint64_t bytes =
      std::strcmp(argv[1], "ours") == 0 ? DecodeOurs(streams) : DecodeLibbz2(streams);
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  // Zero means a decoder failed and has printed why, or the file held no blocks.
  if (bytes == 0) {
    return 1;
  }
  // MB are millions of decoded bytes: 120,000,000 bytes in 0.5 s print as 240.0 MB/s.
  std::printf("%s: %zu blocks, %.1f MB out in %.3f s: %.1f MB/s\n", argv[1], streams.size(),
              static_cast<double>(bytes) / 1e6, seconds.count(),
              static_cast<double>(bytes) / 1e6 / seconds.count());
  return 0;
}
