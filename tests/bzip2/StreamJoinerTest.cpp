// Joining blocks compressed on their own into one stream, checked by libbz2 and the bzip2 tool.
#include "bzip2/StreamJoiner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Bzip2.h"
#include "support/FaultyServer.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

namespace bzip2 {
namespace {

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Compresses each piece on its own at `pieceLevel` and joins the blocks into a stream of
// `streamLevel`, taking the finished bytes out after every block when `takeAsItGoes`.
std::string Join(const std::vector<std::string>& pieces, int pieceLevel, int streamLevel,
                 bool takeAsItGoes) {
  StreamJoiner joiner(streamLevel);
  std::string out;
  auto take = [&out](const std::vector<std::uint8_t>& bytes) {
    out.append(bytes.begin(), bytes.end());
  };
  for (const std::string& piece : pieces) {
    const std::string stream = testing_support::Bzip2(piece, pieceLevel);
    const auto found = FindSingleBlock(Bytes(stream));
    EXPECT_TRUE(found) << "a piece of " << piece.size() << " bytes is not one block";
    if (!found) {
      return {};
    }
    joiner.Append(found->block, found->blockCrc);
    if (takeAsItGoes) {
      take(joiner.TakeBytes());
    }
  }
  take(joiner.Finish());
  return out;
}

TEST(StreamJoiner, NoBlockOrOneBlockGivesWhatLibbz2Writes) {
  for (const std::string& input : {std::string(), std::string("a"), std::string(5000, 'q')}) {
    for (const int level : {1, 9}) {
      EXPECT_EQ(Join(input.empty() ? std::vector<std::string>{} : std::vector{input}, level, level,
                     false),
                testing_support::Bzip2(input, level))
          << input.size() << " bytes at level " << level;
    }
  }
}

TEST(StreamJoiner, BlocksOfEveryBitAlignmentBecomeOneStreamOfTheirBytes) {
  // Pieces of different lengths leave the joined bits at different offsets within a byte, so
  // the blocks are copied with every shift.
  std::vector<std::string> pieces;
  std::string whole;
  for (unsigned i = 0; i < 12; ++i) {
    std::string piece = testing_support::RandomBytes(1000 + 37 * i, i) +
                        std::string(i * 3, static_cast<char>('a' + i)) + "text " +
                        std::to_string(i * i);
    whole += piece;
    pieces.push_back(std::move(piece));
  }
  struct Case {
    int pieceLevel;
    int streamLevel;
    bool takeAsItGoes;
  };
  const Case cases[] = {{1, 1, false}, {1, 1, true}, {9, 9, true}, {1, 9, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pieces at " << c.pieceLevel << ", stream at "
                                    << c.streamLevel << ", taken as it goes: " << c.takeAsItGoes);
    const std::string joined = Join(pieces, c.pieceLevel, c.streamLevel, c.takeAsItGoes);
    EXPECT_EQ(joined.substr(0, 4), "BZh" + std::to_string(c.streamLevel));
    EXPECT_EQ(testing_support::Bunzip2(joined), whole);  // exactly one stream, CRCs checked
  }

  testing_support::TempDir dir;
  testing_support::WriteFile(dir / "joined.bz2", Join(pieces, 1, 1, true));
  const auto tested = testing_support::RunProcess({"bzip2", "-t", (dir / "joined.bz2").string()});
  EXPECT_EQ(tested.exitCode, 0) << tested.err;
}

TEST(StreamJoiner, RefusesLevelsBzip2DoesNotHave) {
  EXPECT_THROW(StreamJoiner(0), std::invalid_argument);
  EXPECT_THROW(StreamJoiner(10), std::invalid_argument);
}

}  // namespace
}  // namespace bzip2
