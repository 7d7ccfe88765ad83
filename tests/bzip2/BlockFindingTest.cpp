// Finding blocks at the bit level and decoding each on its own with libbz2.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "bzip2/Bits.h"
#include "bzip2/MagicScanner.h"
#include "bzip2/SingleBlock.h"
#include "bzip2/WrappedBlockDecoder.h"
#include "support/FaultyServer.h"

namespace bzip2 {
namespace {

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string Random(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    c = static_cast<char>(generator());
  }
  return bytes;
}

// Decodes `bits` with the wrapped decoder in pieces of `piece` bytes.
Result DecodeAll(const BlockBits& bits, int level, std::string& out, std::size_t piece = 65536) {
  WrappedBlockDecoder decoder;
  if (decoder.Start(bits, level) != Result::Ok) {
    return Result::Error;
  }
  std::vector<std::uint8_t> buffer(piece);
  for (;;) {
    std::size_t produced = 0;
    const Result result = decoder.Read(buffer, produced);
    out.append(reinterpret_cast<const char*>(buffer.data()), produced);
    if (result != Result::Ok) {
      return result;
    }
  }
}

TEST(MagicScanner, FindsEveryMarkWhateverThePiecesAndOnlyAfterTheStart) {
  // Level 1 makes blocks of 100 kB: random data of 350 kB is four blocks, at bit offsets that
  // are not byte-aligned.
  const std::string stream = testing_support::Bzip2(Random(350000, 7), 1);
  std::vector<MagicFind> whole;
  MagicScanner().Scan(Bytes(stream), whole);
  ASSERT_EQ(whole.size(), 5u);
  EXPECT_EQ(whole[0].bit, 32u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(whole[i].kind, MagicFind::Kind::Block);
  }
  EXPECT_EQ(whole[4].kind, MagicFind::Kind::EndOfStream);
  EXPECT_NE(whole[1].bit % 8, 0u);

  for (const std::size_t piece : {1u, 5u, 4096u}) {
    MagicScanner scanner;
    std::vector<MagicFind> finds;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      scanner.Scan(Bytes(stream).subspan(at, std::min(piece, stream.size() - at)), finds);
    }
    ASSERT_EQ(finds.size(), whole.size()) << piece;
    for (std::size_t i = 0; i < finds.size(); ++i) {
      EXPECT_EQ(finds[i].bit, whole[i].bit);
    }
  }

  // The block mark begins with two zero bits: zeros before the first byte never complete it.
  const std::string shifted = "\x0C\x50\x56\x49\x94\xD6\x40";  // the mark two bits later
  std::vector<MagicFind> finds;
  MagicScanner().Scan(Bytes(shifted), finds);
  ASSERT_EQ(finds.size(), 1u);
  EXPECT_EQ(finds[0].bit, 2u);
  finds.clear();
  MagicScanner().Scan(Bytes(shifted.substr(1)), finds);
  EXPECT_TRUE(finds.empty());
}

TEST(WrappedBlockDecoder, DecodesEachBlockOnItsOwnAndRefusesAnyOtherCut) {
  const std::string input = Random(250000, 3) + std::string(70000, 'z') + Random(90000, 4);
  const std::string stream = testing_support::Bzip2(input, 1);
  std::vector<MagicFind> finds;
  MagicScanner().Scan(Bytes(stream), finds);
  ASSERT_GE(finds.size(), 4u);
  std::string joined;
  for (std::size_t i = 0; i + 1 < finds.size(); ++i) {
    const BlockBits bits{Bytes(stream), finds[i].bit, finds[i + 1].bit};
    std::string out;
    ASSERT_EQ(DecodeAll(bits, 1, out, i == 0 ? 7 : 65536), Result::End) << i;
    joined += out;
    // A bit short, a bit long, or cut at the next block's end: never one block.
    for (const BlockBits wrong : {BlockBits{bits.bytes, bits.first, bits.end - 1},
                                  BlockBits{bits.bytes, bits.first, bits.end + 1},
                                  BlockBits{bits.bytes, bits.first, bits.first + 100000}}) {
      std::string ignored;
      EXPECT_EQ(DecodeAll(wrong, 1, ignored), Result::Error) << i;
    }
  }
  EXPECT_EQ(joined, input);
}

}  // namespace
}  // namespace bzip2
