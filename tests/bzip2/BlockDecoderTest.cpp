/*
 * Checks the block decoder mainly against libbz2. Streams come from libbz2's compressor or from
 * the hand-made assembler, a search for the block's marks gives its bit range, and Decode calls
 * Start and then Read until the result is no longer Ok. The verdict and the bytes are compared
 * with the input or with what libbz2 makes of the same stream, so damaged blocks are judged by
 * agreement. The random inputs have fixed seeds, which makes a failure repeatable, and many tests
 * reuse one decoder, so that leftovers of an earlier block would show.
 */
#include "bzip2/BlockDecoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bzip2/BlockAssembler.h"
#include "bzip2/Crc.h"
#include "bzip2/MagicScanner.h"
#include "bzip2/SingleBlock.h"
#include "support/Bzip2.h"
#include "support/FaultyServer.h"

namespace bzip2 {
namespace {

// The span only views the string's memory, so the string must outlive every use of it.
std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string Text(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

struct Decoded {
  Result result = Result::Error;  // of Start, or of the last Read
  // Holds what was produced before an Error too; the damaged-column test computes its CRC from
  // that.
  std::string bytes;
  bool unsupported = false;
};

// The block's whole output, read in pieces of `piece` bytes.
Decoded Decode(BlockDecoder& decoder, const BlockBits& bits, int level,
               std::size_t piece = 1 << 16) {
  Decoded decoded;
  decoded.result = decoder.Start(bits, level);
  decoded.unsupported = decoder.Unsupported();
  std::vector<std::uint8_t> buffer(piece);
  // A refusal by Start skips the loop and leaves the bytes empty. The call that gives End or Error
  // may still have produced bytes, so they are appended before the result is tested.
  while (decoded.result == Result::Ok) {
    std::size_t produced = 0;
    decoded.result = decoder.Read(buffer, produced);
    EXPECT_LE(produced, piece);
    decoded.bytes.append(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(produced));
  }
  return decoded;
}

// libbz2's output of a whole stream, or nothing when it refuses the stream.
std::optional<std::string> Libbz2(const std::string& stream) {
  try {
    return testing_support::Bunzip2(stream);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    c = static_cast<char>(random());
  }
  return bytes;
}

// Adds whole words until the size is reached, so the text can be up to 8 bytes longer than asked
// (the longest word has 9); a caller that needs an exact size cuts it.
std::string Words(std::size_t size) {
  static const char* const words[] = {"launcher ", "update ", "file ",   "the ",   "game ",
                                      "of ",       "block\n", "stream ", "bytes ", "a "};
  std::mt19937 random(7);
  std::string text;
  while (text.size() < size) {
    text += words[random() % 10];
  }
  return text;
}

std::string AllByteValues() {
  std::string bytes;
  for (int value = 0; value < 256; ++value) {
    bytes += static_cast<char>(value);
  }
  return bytes;
}

TEST(BlockDecoder, DecodesLibbz2BlocksToTheirBytesAndCrc) {
  struct Case {
    const char* name;
    std::string input;
    int level;
  };
  // The run lengths sit at the edges of the first run-length stage: four equal bytes are followed
  // by a count, and a run holds at most 255, so 259 equal bytes are a full run and then four with
  // a count of 0. The million equal bytes shrink to 5 per 255, about 19,600, and so fit one block
  // of level 1. The full block of level 9 has 400,000 + 499,981 bytes, 19 below 900,000.
  const Case cases[] = {
      {"one byte", "x", 9},
      {"every byte value", AllByteValues() + AllByteValues(), 1},
      {"four equal", "ab" + std::string(4, 'q') + "cd", 9},
      {"five equal", "ab" + std::string(5, 'q') + "cd", 5},
      {"255 equal", "ab" + std::string(255, 'q') + "cd", 9},
      {"256 equal", "ab" + std::string(256, 'q') + "cd", 2},
      {"four equal at the end", "abc" + std::string(4, 'z'), 9},
      {"259 equal at the end", "abc" + std::string(259, 'z'), 9},
      {"only a long run", std::string(1'000'000, 'r'), 1},
      {"runs of every length",
       [] {
         std::string runs;
         // Neighbouring runs differ in their byte, so they stay apart; from length 256 on the
         // value wraps, 256 giving byte 0.
         for (int length = 1; length < 300; ++length) {
           runs += std::string(static_cast<std::size_t>(length), static_cast<char>(length));
         }
         return runs;
       }(),
       9},
      {"text", Words(200'000), 3},
      {"random", RandomBytes(50'000, 1), 9},
      // libbz2 fills a block to 19 bytes below the level's size.
      {"full block of level 1", RandomBytes(100'000 - 19, 2), 1},
      {"full block of level 9", Words(400'000).substr(0, 400'000) + RandomBytes(499'981, 3), 9},
  };
  BlockDecoder decoder;  // one for all: it must keep nothing of the block before
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string stream = testing_support::Bzip2(c.input, c.level);
    const auto found = FindSingleBlock(Bytes(stream));
    ASSERT_TRUE(found);
    const Decoded decoded = Decode(decoder, found->block, found->level);
    EXPECT_EQ(decoded.result, Result::End) << decoder.ErrorText();
    EXPECT_EQ(decoder.StoredCrc(), found->blockCrc);
    // Compared as a bool, so that a failure prints the two sizes and not up to a million bytes.
    EXPECT_TRUE(decoded.bytes == c.input) << decoded.bytes.size() << " bytes of " << c.input.size();
  }
}

TEST(BlockDecoder, TakesOrRefusesEveryOneBitChangeAsLibbz2Does) {
  // Short enough to flip every bit, with a run, its count and a few code tables.
  const std::string inputs[] = {
      "launcher launcher " + std::string(40, 'a') + " update update 0123456789 " +
          std::string(4, 'b'),
      RandomBytes(40, 4),
  };
  BlockDecoder decoder;
  for (const std::string& input : inputs) {
    // Level 1: libbz2 allocates for the level on every one of the many decodes.
    const std::string stream = testing_support::Bzip2(input, 1);
    const auto found = FindSingleBlock(Bytes(stream));
    ASSERT_TRUE(found);
    for (std::uint64_t bit = found->block.first; bit < found->block.end; ++bit) {
      std::string changed = stream;
      // Bits count from the top of each byte: bit 10 is 0x20 of byte 1.
      changed[bit / 8] = static_cast<char>(changed[bit / 8] ^ (0x80 >> (bit % 8)));
      // The range stays that of the unchanged stream, whatever the flip does to the block's
      // length.
      const BlockBits bits{Bytes(changed), found->block.first, found->block.end};
      const Decoded ours = Decode(decoder, bits, found->level);
      if (ours.unsupported) {
        continue;  // the randomised mark: left to libbz2
      }
      const auto theirs = Libbz2(changed);
      ASSERT_EQ(ours.result == Result::End, theirs.has_value())
          << "bit " << bit << ": " << decoder.ErrorText();
      // The assertion above has settled that both took the block; for a refused one the bytes are
      // not compared.
      if (theirs) {
        EXPECT_EQ(ours.bytes, *theirs) << "bit " << bit;
      }
    }
  }
}

TEST(BlockDecoder, TakesOrRefusesHandMadeBlocksAsLibbz2Does) {
  struct Case {
    const char* name;
    assembler::HandMadeBlock block;
    std::string output;  // what the block says, for its CRC
    // The verdict expected of both decoders, so that agreeing on the wrong one fails too.
    bool taken;
  };
  const auto block = [](const std::string& text) { return assembler::Transform(text); };
  // Takes the block by value, so a change touches only that case's copy.
  const auto with = [](assembler::HandMadeBlock b, auto change) {
    change(b);
    return b;
  };
  // Built by length, because the literal "\0" would append nothing.
  const std::string zero(1, '\0');
  // The text given to `block` is what stands before the final run-length stage, where the byte
  // after four equal ones is a count: "abaaaa\3" means ab and 4 + 3 = 7 times a. "hello" needs one
  // selector, so 32,766 extra ones make 32,767, the most that 15 bits hold. The bad selector's
  // code 110 names table 2 where only 0 and 1 exist. Its rows are 0 to 4, which makes 5 the first
  // origin outside.
  const Case cases[] = {
      {"four equal and a count of 0 at the end", block("ab" + std::string(4, 'a') + zero), "abaaaa",
       true},
      {"four equal and a count of 3 at the end", block("abaaaa\3"), "abaaaaaaa", true},
      {"four equal at the end, no count", block("abaaaa"), "abaaaa", false},
      {"a run after a count, no count", block("aaaa" + zero + "aaaa"), "aaaaaaaa", false},
      {"the count is any byte, then a new run", block("xaaaa" + zero + "aaa"), "xaaaaaaa", true},
      {"all the selectors the field holds",
       with(block("hello"), [](auto& b) { b.extraSelectors = 32766; }), "hello", true},
      {"an unusable selector that names no table",
       with(block("hello"), [](auto& b) { b.extraSelectors = 20000, b.badSelector = 19000; }),
       "hello", false},
      {"the origin at the block's size", with(block("hello"), [](auto& b) { b.origin = 5; }),
       "hello", false},
      {"the origin at the level's size",
       with(block("hello"), [](auto& b) { b.origin = 100'000, b.level = 1; }), "hello", false},
      // Not a transform: the walk from row 2 comes back to it after 2 of 5 rows.
      {"a column with a short cycle",
       with(block("hello"),
            [](auto& b) {
              // Sorted, the column is b b b c c, which links rows 0 to 4 to rows 0, 3, 4, 1, 2.
              // From row 2 the walk goes to 4 (b), 2 (c), 4 (b), 2 (c), 4 (b), which gives bcbcb;
              // rows 0, 1 and 3 are not visited.
              b.column = {'b', 'c', 'c', 'b', 'b'}, b.origin = 2;
            }),
       "bcbcb", true},
  };
  BlockDecoder decoder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    assembler::HandMadeBlock made = c.block;
    // With the CRC of the claimed output stored, a block that should be refused is not refused
    // merely for a CRC left at 0.
    BlockCrc crc;
    crc.Update(Bytes(c.output));
    made.crc = crc.Value();
    const std::string stream = Text(assembler::Stream(made));
    const auto theirs = Libbz2(stream);
    const auto found = FindSingleBlock(Bytes(stream));
    ASSERT_TRUE(found);
    const Decoded ours = Decode(decoder, found->block, found->level);
    EXPECT_EQ(theirs.has_value(), c.taken);
    EXPECT_EQ(ours.result == Result::End, c.taken) << decoder.ErrorText();
    if (theirs && ours.result == Result::End) {
      EXPECT_EQ(ours.bytes, *theirs);
    }
  }
}

TEST(BlockDecoder, WalksADamagedColumnAsLibbz2Does) {
  // A random column is no transform: its rows form many cycles, and the walk from the origin
  // comes back to it early. Big enough for the walk in pieces.
  for (const std::uint32_t origin : {0u, 777u, 19'999u}) {
    // The first row, one in between and the last one; the origin is also the seed, so each has its
    // own column.
    assembler::HandMadeBlock made;
    made.column = std::vector<std::uint8_t>(20'000);
    const std::string random = RandomBytes(made.column.size(), origin);
    std::copy(random.begin(), random.end(), made.column.begin());
    made.origin = origin;
    BlockDecoder decoder;
    const std::vector<std::uint8_t> stream = assembler::Stream(made);
    auto found = FindSingleBlock(stream);
    ASSERT_TRUE(found);
    const Decoded ours = Decode(decoder, found->block, found->level);
    ASSERT_EQ(ours.result, Result::Error);  // the stored CRC is still 0
    // The CRC of the decoder's own output is put into a second stream. If libbz2 walked the column
    // differently, its bytes would not match that CRC and it would refuse the stream.
    BlockCrc crc;
    crc.Update(Bytes(ours.bytes));
    made.crc = crc.Value();
    const std::string fixed = Text(assembler::Stream(made));
    EXPECT_EQ(Libbz2(fixed), ours.bytes) << origin;
    // The range found before belongs to the stream with the CRC of 0.
    found = FindSingleBlock(Bytes(fixed));
    ASSERT_TRUE(found);
    EXPECT_EQ(Decode(decoder, found->block, found->level).result, Result::End);
  }
}

TEST(BlockDecoder, GivesTheSameBytesInTinyPiecesAsInOne) {
  const std::string input =
      Words(3000) + std::string(700, 'x') + RandomBytes(500, 5) + std::string(4, 'y');
  const std::string stream = testing_support::Bzip2(input, 1);
  const auto found = FindSingleBlock(Bytes(stream));
  ASSERT_TRUE(found);
  BlockDecoder decoder;
  // The buffer has room for the whole output and 100 bytes more, so nothing forces a second Read
  // for space.
  const Decoded whole = Decode(decoder, found->block, found->level, input.size() + 100);
  ASSERT_EQ(whole.result, Result::End);
  ASSERT_EQ(whole.bytes, input);
  // Such pieces make Read stop and resume inside the 700 x, which are runs of 255, 255 and 190,
  // and around the count after the last four y.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}}) {
    const Decoded pieces = Decode(decoder, found->block, found->level, piece);
    EXPECT_EQ(pieces.result, Result::End) << piece;
    EXPECT_TRUE(pieces.bytes == input) << piece;
  }
}

TEST(BlockDecoder, RefusesBitsThatAreNotExactlyOneBlock) {
  const std::string stream = testing_support::Bzip2(Words(1000), 9);
  const auto found = FindSingleBlock(Bytes(stream));
  ASSERT_TRUE(found);
  const BlockBits block = found->block;
  // 24,000,000 bits, while 900,000 symbols with the longest codes of 20 bits take about
  // 18,000,000.
  const std::string zeros(3'000'000, '\0');
  struct Case {
    const char* name;
    BlockBits bits;
    int level;
  };
  const Case cases[] = {
      {"one bit short", {block.bytes, block.first, block.end - 1}, 9},
      {"one bit long", {block.bytes, block.first, block.end + 1}, 9},
      {"one bit late", {block.bytes, block.first + 1, block.end}, 9},
      {"past its bytes", {block.bytes, block.first, block.bytes.size() * 8 + 1}, 9},
      {"end before start", {block.bytes, block.end, block.first}, 9},
      {"level 0", block, 0},
      {"level 10", block, 10},
      {"longer than any block", {Bytes(zeros), 0, zeros.size() * 8}, 9},
  };
  BlockDecoder decoder;
  for (const Case& c : cases) {
    EXPECT_EQ(decoder.Start(c.bits, c.level), Result::Error) << c.name;
    EXPECT_FALSE(decoder.ErrorText().empty()) << c.name;
    EXPECT_FALSE(decoder.Unsupported()) << c.name;
    std::uint8_t byte = 0;
    // Starts at 1, so that the check for 0 proves that a failing Read sets it.
    std::size_t produced = 1;
    EXPECT_EQ(decoder.Read({&byte, 1}, produced), Result::Error) << c.name;
    EXPECT_EQ(produced, 0u) << c.name;
  }
  // The same decoder takes the block after eight refusals, so a failed Start must leave nothing
  // that spoils the next one.
  EXPECT_EQ(Decode(decoder, block, 9).result, Result::End);  // and the block itself is fine
}

TEST(BlockDecoder, LeavesRandomisedBlocksToLibbz2OnceItKnowsWhereTheyEnd) {
  assembler::HandMadeBlock made = assembler::Transform("hello");
  made.randomised = true;
  const std::string stream = Text(assembler::Stream(made));
  const auto found = FindSingleBlock(Bytes(stream));
  ASSERT_TRUE(found);
  BlockDecoder decoder;
  EXPECT_EQ(decoder.Start(found->block, found->level), Result::Error);
  // Tells this refusal from one for damaged bits, where the tests above expect Unsupported to be
  // false.
  EXPECT_TRUE(decoder.Unsupported());
  // With an open end, the block is still read to its end-of-block symbol.
  EXPECT_EQ(decoder.Start({found->block.bytes, found->block.first, stream.size() * 8}, found->level,
                          BlockDecoder::EndRule::AtMost),
            Result::Error);
  EXPECT_TRUE(decoder.Unsupported());
  // The end is known although Start gave Error, and it is the same as with the exact range.
  EXPECT_EQ(decoder.EndBit(), found->block.end);
}

}  // namespace
}  // namespace bzip2

namespace bzip2 {
namespace {

TEST(BlockDecoder, FindsWhereABlockEndsWhenToldOnlyWhereItMayEnd) {
  // Three blocks of level 1 back to back, found by their marks.
  const std::string stream = testing_support::Bzip2(RandomBytes(250000, 11), 1);
  std::vector<MagicFind> finds;
  MagicScanner().Scan(Bytes(stream), finds);
  // At about 100,000 bytes a block, 250,000 bytes make three; the fourth find is the end-of-stream
  // mark.
  ASSERT_EQ(finds.size(), 4u);
  const std::uint64_t first = finds[0].bit;
  const std::uint64_t second = finds[1].bit;
  BlockDecoder decoder;
  const std::string exact = Decode(decoder, {Bytes(stream), first, second}, 1).bytes;

  // Up to the end of the stream: the block ends where the next one begins.
  ASSERT_EQ(
      decoder.Start({Bytes(stream), first, stream.size() * 8}, 1, BlockDecoder::EndRule::AtMost),
      Result::Ok);
  // Known as soon as Start returns, before any Read.
  EXPECT_EQ(decoder.EndBit(), second);
  std::string bytes;
  std::vector<std::uint8_t> buffer(1 << 16);
  Result result = Result::Ok;
  // Written out here because Decode calls Start without an end rule.
  while (result == Result::Ok) {
    std::size_t produced = 0;
    result = decoder.Read(buffer, produced);
    bytes.append(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(produced));
  }
  EXPECT_EQ(result, Result::End);
  EXPECT_TRUE(bytes == exact);

  // Too few bits is running out; too many for an exact end is not.
  const struct {
    const char* what;
    std::uint64_t end;
    BlockDecoder::EndRule rule;
    // True when the bits stopped before the block was complete; false when the block was complete
    // and a bit was left over, as with second + 1.
    bool ranOut;
  } cases[] = {
      {"one bit short, at most", second - 1, BlockDecoder::EndRule::AtMost, true},
      {"half the block, at most", (first + second) / 2, BlockDecoder::EndRule::AtMost, true},
      {"one bit short, exact", second - 1, BlockDecoder::EndRule::Exact, true},
      {"one bit long, exact", second + 1, BlockDecoder::EndRule::Exact, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decoder.Start({Bytes(stream), first, c.end}, 1, c.rule), Result::Error) << c.what;
    EXPECT_EQ(decoder.RanOutOfBits(), c.ranOut) << c.what;
  }
}

}  // namespace
}  // namespace bzip2
