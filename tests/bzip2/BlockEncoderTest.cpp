// Our own block compressor: each piece becomes one block that libbz2 and the bzip2 tool decode
// back to the piece, whichever way its rotations were sorted.
#include "bzip2/BlockEncoder.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bzip2/CodeLengths.h"
#include "bzip2/StreamJoiner.h"
#include "support/Bzip2.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

namespace bzip2 {
namespace {

using testing_support::RandomBytes;

// The span only points into the string, so the string must outlive its use; a temporary lasts
// until the end of the full expression, which is enough for a direct call.
std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string Repeated(const std::string& unit, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) {
    out += unit;
  }
  return out;
}

std::string Text(std::size_t size) {
  std::string text;
  for (int row = 0; text.size() < size; ++row) {
    text += "row " + std::to_string(row) + " of a game data table; flags 0x00ff; name = 'item'\n";
  }
  text.resize(size);  // ends inside a row, with a suffix that recurs
  return text;
}

// Taking the generator's raw output modulo the letter count, with no library distribution, gives
// the same text for a seed under every standard library. The letters must not be empty, or the
// modulo divides by zero.
std::string FromLetters(std::size_t size, const std::string& letters, unsigned seed) {
  std::mt19937 random(seed);
  std::string out(size, ' ');
  for (char& c : out) {
    c = letters[random() % letters.size()];
  }
  return out;
}

// Stretches of unlike data by turns, so that groups of symbols want different tables.
std::string UnlikeStretches() {
  std::string out;
  // The size is tested only between stretches, so the last one is kept whole: fifty rounds of 3000
  // + 3000 + 3000 + 3001 bytes give 600,050.
  for (unsigned i = 0; out.size() < 600000; ++i) {
    switch (i % 4) {
      case 0:
        out += RandomBytes(3000, i);
        break;
      case 1:
        out += Text(3000);
        break;
      case 2:
        out += FromLetters(3000, "acgt", i);
        break;
      default:
        out += std::string(3000, '\0') + "x";
        break;
    }
  }
  return out;
}

// Wraps the single block in a complete level 9 stream, since the decoders take whole streams and
// not bare blocks. The block's CRC goes in with its bits because the stream's closing CRC is built
// from it.
std::string Stream(const EncodedBlock& block) {
  StreamJoiner joiner(9);
  joiner.Append(block.Bits(), block.crc);
  const std::vector<std::uint8_t> bytes = joiner.Finish();
  return {bytes.begin(), bytes.end()};
}

TEST(BlockEncoder, EveryPieceComesBackFromLibbz2AndTheBzip2Tool) {
  std::string everyByte(256, '\0');
  std::iota(everyByte.begin(), everyByte.end(), '\0');
  const std::string edge = RandomBytes(3000, 7);
  struct Case {
    const char* name;
    std::string piece;
  };
  // The first stage of bzip2 writes a run of 4 to 255 equal bytes as four of them and a count, so
  // a run of 4 gets count 0, 255 gets 251, and 256 must split into 255 and 1. The 900,000 zeros
  // shrink to 3530 such groups, 17,650 bytes, before any sorting.
  const Case cases[] = {
      {"one byte", "x"},
      {"two bytes", "ba"},
      {"all 256 bytes", everyByte},
      {"runs of exactly 4, 5, 255 and 256 equal bytes",
       std::string(4, 'a') + "b" + std::string(5, 'c') + "d" + std::string(255, 'e') + "f" +
           std::string(256, 'g')},
      {"only a run of 4", std::string(4, 'q')},
      {"periodic, its rotations equal in turn", Repeated("ab", 300000)},
      {"periodic with a broken last period", Repeated("abc", 200000) + "ab"},
      {"900 kB of zeros", std::string(900000, '\0')},
      {"random", RandomBytes(850000, 1)},
      {"text rows ending inside a row", Text(880000)},
      {"four letters", FromLetters(500000, "acgt", 2)},
      {"random, its last 3000 bytes also at its start", edge + RandomBytes(200000, 3) + edge},
      {"stretches that want different tables", UnlikeStretches()},
  };
  testing_support::TempDir dir;
  BlockEncoder encoder;  // one for all: its buffers are reused from block to block
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EncodedBlock block;
    encoder.Encode(Bytes(c.piece), block);
    const std::string stream = Stream(block);
    // The inner check compares with == so that a failure does not print hundreds of kilobytes. An
    // exception from decoding is recorded as a failure too, and the bzip2 tool still gets its
    // turn.
    EXPECT_NO_THROW(EXPECT_TRUE(testing_support::Bunzip2(stream) == c.piece));
    testing_support::WriteFile(dir / "piece.bz2", stream);
    const auto decoded =
        testing_support::RunProcess({"bzip2", "-dc", (dir / "piece.bz2").string()});
    EXPECT_EQ(decoded.exitCode, 0) << decoded.err;
    EXPECT_TRUE(decoded.out == c.piece) << decoded.out.size() << " bytes decoded";
  }
}

TEST(BlockEncoder, RefusesWhatIsNoLevel9Block) {
  BlockEncoder encoder;
  EncodedBlock block;
  EXPECT_THROW(encoder.Encode({}, block), std::invalid_argument);
  // Runs of four grow by a quarter in the first stage: 900,000 become 1,125,000.
  const std::string tooLong = Repeated("aaaab", 180000);
  // Each "aaaab" becomes six bytes, four letters, a zero count and the b, so these 900,000 bytes
  // come to 1,080,000, more than a level 9 block holds.
  EXPECT_THROW(encoder.Encode(Bytes(tooLong.substr(0, 900000)), block), std::invalid_argument);
}

TEST(CodeLengths, EveryCodeFitsTheLimitAndTheCodeIsComplete) {
  // Fibonacci frequencies make the most lopsided Huffman tree, as each merge yields a node that is
  // merged again next, so this case forces the length limit to act.
  std::vector<std::uint32_t> fibonacci{1, 1};
  while (fibonacci.size() < 30) {
    fibonacci.push_back(fibonacci[fibonacci.size() - 1] + fibonacci[fibonacci.size() - 2]);
  }
  std::vector<std::uint32_t> oneAlmostAll(258, 0);
  oneAlmostAll[0] = 1000000;
  const std::vector<std::uint32_t> cases[] = {
      fibonacci,  // unlimited, its tree would be 29 deep
      std::vector<std::uint32_t>(258, 0),
      std::vector<std::uint32_t>(258, 7),
      oneAlmostAll,
      {5, 0},
  };
  for (const auto& frequencies : cases) {
    SCOPED_TRACE(frequencies.size());
    std::vector<std::uint8_t> lengths(frequencies.size());
    MakeCodeLengths(frequencies, lengths);
    // A code of length n uses up 1/2^n of the code space. A sum above 1 cannot be decoded and one
    // below 1 leaves bit patterns unused; {5, 0} must give 1/2 + 1/2. Powers of two add without
    // rounding here.
    double kraft = 0;
    for (const std::uint8_t length : lengths) {
      // Symbols of frequency zero need a length as well, because a bzip2 table has no way to write
      // length 0.
      EXPECT_GE(length, 1);
      EXPECT_LE(length, kMaxEncodedLength);
      kraft += 1.0 / static_cast<double>(1u << length);
    }
    EXPECT_DOUBLE_EQ(kraft, 1.0);
  }
}

}  // namespace
}  // namespace bzip2
