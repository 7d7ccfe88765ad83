/*
 * Pins the block CRC to fixed values, fed as spans or as runs, and the folding of block CRCs into
 * a stream CRC.
 */
#include "bzip2/Crc.h"

#include <gtest/gtest.h>

#include <string_view>

namespace bzip2 {
namespace {

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Bzip2Crc, MatchesTheKnownCheckValueAndRepeatsEqualBytes) {
  BlockCrc crc;
  crc.Update(Bytes("123456789"));
  EXPECT_EQ(crc.Value(), 0xFC891918u);  // CRC-32/BZIP2's published check value

  BlockCrc byBytes;
  byBytes.Update(Bytes("aaaaab"));
  BlockCrc byRun;
  byRun.Update('a', 5);
  byRun.Update('b', 1);
  EXPECT_EQ(byRun.Value(), byBytes.Value());
}

TEST(Bzip2Crc, TheStreamCrcRotatesBeforeEachBlock) {
  EXPECT_EQ(CombineStreamCrc(0, 0x12345678u), 0x12345678u);
  // Rotating left by one carries the top bit round to bit 0, giving 3; a plain shift would give 2.
  EXPECT_EQ(CombineStreamCrc(0x80000001u, 0), 0x00000003u);
}

}  // namespace
}  // namespace bzip2
