/*
 * Compresses short inputs and checks the level, bit range and CRC that FindSingleBlock reports,
 * then that it returns nothing for streams without a block, cut short, extended or with a bad
 * level digit.
 */
#include "bzip2/SingleBlock.h"

#include <gtest/gtest.h>

#include <string>

#include "bzip2/Bits.h"
#include "support/FaultyServer.h"

namespace bzip2 {
namespace {

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(SingleBlock, FindsTheBlockOfEveryLevelAndRefusesWhatIsNotOneBlock) {
  struct Case {
    std::string input;
    int level;
  };
  const Case cases[] = {{"a", 9}, {std::string(1000, 'x'), 1}, {"the quick brown fox", 5}};
  for (const Case& c : cases) {
    const std::string stream = testing_support::Bzip2(c.input, c.level);
    const auto found = FindSingleBlock(Bytes(stream));
    ASSERT_TRUE(found) << c.input.size();
    EXPECT_EQ(found->level, c.level);
    EXPECT_EQ(found->block.first, 32u);
    EXPECT_EQ(ReadBits(Bytes(stream), found->block.end, kMagicBits), kEndOfStreamMagic);
    // The block's CRC starts at bit 80, after the 32-bit stream header and the 48-bit block mark.
    EXPECT_EQ(found->blockCrc, ReadBits(Bytes(stream), 80, 32));
  }

  const std::string good = testing_support::Bzip2("abc");
  // Each entry breaks one condition; "BZh0" keeps the block intact and changes only the level,
  // which must be 1 to 9.
  const std::string refused[] = {
      "",
      testing_support::Bzip2(""),  // no block at all
      good.substr(0, good.size() - 1),
      good + '\0',
      "BZh0" + good.substr(4),
  };
  for (const std::string& stream : refused) {
    EXPECT_FALSE(FindSingleBlock(Bytes(stream))) << stream.size();
  }
}

}  // namespace
}  // namespace bzip2
