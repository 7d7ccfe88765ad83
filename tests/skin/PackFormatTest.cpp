/*
 * Builds packs of PNG pictures, restores them and checks which PackProblem each kind of damage
 * reports. A stored pack is a body XORed with its own SHA-1 digest, followed by that digest, so
 * restoring has to unscramble the body before it can verify it. The index is then read from the
 * end of the body backwards until a record with offset 0. The last test covers strips, where
 * frames of equal size are stacked and XORed.
 */
#include "skin/PackFormat.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include "platform/ByteIO.h"
#include "skin/Png.h"
#include "skin/Strip.h"

namespace skin {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A tiny real PNG of one colour.
Bytes Png(std::uint8_t shade, std::uint32_t width = 2, std::uint32_t height = 2) {
  RgbaImage image{width, height, {}};
  for (std::uint32_t i = 0; i < width * height; ++i) {
    image.pixels.insert(image.pixels.end(), {shade, shade, shade, 255});
  }
  return EncodePng(image);
}

// Scrambles a plain body and appends its digest, as a builder would.
Bytes Store(Bytes body) {
  // The digest is taken over the plain body, before the scrambling, and its 20 bytes repeat as the
  // key. It is appended as it is, because the reader needs it to undo the XOR.
  std::uint8_t digest[kDigestSize];
  SHA1(body.data(), body.size(), digest);
  for (std::size_t i = 0; i < body.size(); ++i) {
    body[i] ^= digest[i % kDigestSize];
  }
  body.insert(body.end(), digest, digest + kDigestSize);
  return body;
}

TEST(PackFormat, BuildsAndRestoresEveryImage) {
  const std::vector<PackImage> images = {{-1, Png(10)}, {50, Png(20)}, {51, Png(30)}};
  const auto pack = RestorePack(BuildPack(images));
  ASSERT_TRUE(pack);
  ASSERT_EQ(pack->index.size(), 3u);
  EXPECT_EQ(pack->index[0].id, 51);  // read from the end backwards
  // The first picture lies at the start of the body, so its record has offset 0 and is the one
  // that ends the backward walk.
  EXPECT_EQ(pack->index[2].offset, 0);
  for (const auto& image : images) {
    const PackEntry* entry = FindEntry(*pack, image.id);
    ASSERT_NE(entry, nullptr) << image.id;
    const auto png = PngAt(pack->body, entry->offset);
    ASSERT_TRUE(png);
    EXPECT_EQ(Bytes(png->begin(), png->end()), image.png) << image.id;
  }
  EXPECT_EQ(FindEntry(*pack, 52), nullptr);
}

TEST(PackFormat, OneRecordAndRepeatedIds) {
  auto single = RestorePack(BuildPack({{7, Png(1)}}));
  ASSERT_TRUE(single);
  EXPECT_EQ(single->index.size(), 1u);
  // Two records with one id: the one nearer the end of the body wins.
  auto repeated = RestorePack(BuildPack({{5, Png(1)}, {5, Png(2)}}));
  ASSERT_TRUE(repeated);
  EXPECT_EQ(Bytes(PngAt(repeated->body, FindEntry(*repeated, 5)->offset)->begin(),
                  PngAt(repeated->body, FindEntry(*repeated, 5)->offset)->end()),
            Png(2));
}

TEST(PackFormat, EveryChangedByteFailsTheDigest) {
  const Bytes stored = BuildPack({{-1, Png(10)}, {50, Png(20)}});
  for (std::size_t i = 0; i < stored.size(); ++i) {
    Bytes changed = stored;
    // A change in the body alters what is hashed, and a change in the digest alters both the key
    // and the value compared, so each position ends in the same problem.
    changed[i] ^= 0x01;
    PackProblem problem = PackProblem::None;
    EXPECT_FALSE(RestorePack(changed, &problem)) << i;
    EXPECT_EQ(problem, PackProblem::DigestMismatch) << i;
  }
}

TEST(PackFormat, MalformedPacksAreReportedWithoutReadingOutside) {
  Bytes noZeroOffset;  // two records, neither at offset 0: the walk reaches the start
  // Each round appends one 12-byte record that ends in its offset.
  for (std::int32_t offset : {4, 8}) {
    platform::AppendLE<std::uint32_t>(noZeroOffset, 1);
    platform::AppendLE<std::uint32_t>(noZeroOffset, 0);
    platform::AppendLE<std::uint32_t>(noZeroOffset, static_cast<std::uint32_t>(offset));
  }
  Bytes oddLength = noZeroOffset;  // the walk would step before the start
  // The body is now 27 bytes long: two steps of 12 leave 3, too few for another record.
  oddLength.insert(oddLength.begin(), {1, 2, 3});
  const struct {
    const char* what;
    Bytes stored;
    PackProblem problem;
  } cases[] = {
      {"empty", {}, PackProblem::TooShort},
      {"trailer only", Bytes(20, 0), PackProblem::TooShort},
      {"body shorter than a record", Store(Bytes(11, 0)), PackProblem::TooShort},
      {"no record at offset 0", Store(noZeroOffset), PackProblem::NoIndex},
      {"body not a whole number of records", Store(oddLength), PackProblem::NoIndex},
  };
  // The cases made with Store carry a matching digest, so what they report comes from the length
  // and index checks and not from a failed digest.
  for (const auto& c : cases) {
    PackProblem problem = PackProblem::None;
    EXPECT_FALSE(RestorePack(c.stored, &problem)) << c.what;
    EXPECT_EQ(problem, c.problem) << c.what;
  }
  // An offset outside the body, or one where no whole PNG starts, is no picture.
  const auto pack = RestorePack(BuildPack({{1, Png(3)}}));
  // The last offset, 2^40, has 32 zero low bits: cut down to 32 bits it would become 0, where a
  // real picture starts.
  for (std::int64_t offset : {-1LL, 1LL, static_cast<long long>(pack->body.size()), 1LL << 40}) {
    EXPECT_FALSE(PngAt(pack->body, offset)) << offset;
  }
  // Losing three bytes breaks only the closing chunk of the PNG, so a good start alone is not
  // enough.
  Bytes cut = Png(4);
  cut.resize(cut.size() - 3);
  EXPECT_FALSE(PngAt(cut, 0));
}

TEST(Strip, FramesMustAgreeInSizeAndTransparency) {
  RgbaImage a{2, 1, {1, 2, 3, 255, 4, 5, 6, 0}};
  RgbaImage b{2, 1, {7, 8, 9, 255, 1, 1, 1, 0}};
  const RgbaImage strip = EncodeStrip({a, b});
  EXPECT_EQ(strip.height, 2u);
  // A frame takes 2 x 1 x 4 = 8 bytes, so byte 8 is the first red value of the second frame,
  // stored as 1 ^ 7 = 6. Byte 12 belongs to a fully transparent pixel, and its colour is XORed all
  // the same.
  EXPECT_EQ(strip.pixels[8], 1 ^ 7);
  EXPECT_EQ(strip.pixels[12], 4 ^ 1);
  RgbaImage wide{3, 1, std::vector<std::uint8_t>(12, 0)};
  EXPECT_THROW(EncodeStrip({a, wide}), std::runtime_error);
  RgbaImage otherAlpha{2, 1, {7, 8, 9, 128, 1, 1, 1, 0}};
  EXPECT_THROW(EncodeStrip({a, otherAlpha}), std::runtime_error);
}

}  // namespace
}  // namespace skin
