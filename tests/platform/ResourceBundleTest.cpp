/*
 * Exercises a keyed bundle that sits at the end of a file, behind an executable image. Serialize
 * produces the bundle, and ParseAtEnd must find it from the end of the bytes, whatever comes
 * before it. The tests go from intact bundles through damaged ones to hand-built ones whose
 * checksums match, so that those reach the range checks instead of failing earlier. ReadFromFile
 * then runs the same sample through the disk.
 */
#include "platform/ResourceBundle.h"

#include <gtest/gtest.h>

#include "platform/ByteIO.h"
#include "platform/Crc32.h"
#include "support/TempDir.h"

namespace platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// The entries cover both key kinds, two types and one empty value. Other tests rely on there being
// four of them, on their exact keys and on the size of their contents.
ResourceBundle SampleBundle() {
  ResourceBundle bundle;
  bundle.Put(ResourceKey::Id(ResourceType::RcData, 64832), ToBytes("settings"));
  bundle.Put(ResourceKey::Id(ResourceType::String, 4), ToBytes("Downloading "));
  bundle.Put(ResourceKey::Named(ResourceType::RcData, "Quattrocento"), ToBytes("font bytes"));
  bundle.Put(ResourceKey::Id(ResourceType::RcData, 1), {});
  return bundle;
}

// An executable image followed by the bundle, as skinwright leaves it.
Bytes WithImage(const Bytes& bundle) {
  // The literal is split because a hex escape takes in every hex digit after it: joined, the E of
  // ELF would become part of the escape.
  Bytes file = ToBytes(
      "\x7f"
      "ELF pretend image");
  file.insert(file.end(), bundle.begin(), bundle.end());
  return file;
}

TEST(ResourceBundle, RoundTripsEveryEntryAfterAnImage) {
  const Bytes serialized = SampleBundle().Serialize();
  std::uint64_t size = 0;
  const auto parsed = ResourceBundle::ParseAtEnd(WithImage(serialized), &size);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(size, serialized.size());
  ASSERT_EQ(parsed->Entries().size(), 4u);
  EXPECT_EQ(Bytes(parsed->Find(ResourceType::RcData, 64832)->begin(),
                  parsed->Find(ResourceType::RcData, 64832)->end()),
            ToBytes("settings"));
  // Eleven letters and the trailing space: the bytes come back untrimmed.
  EXPECT_EQ(parsed->Find(ResourceType::String, 4)->size(), 12u);
  // An entry with no bytes is still found. Presence and emptiness are separate answers, so a
  // caller has to test the first before using the second.
  EXPECT_TRUE(parsed->Find(ResourceType::RcData, 1));
  EXPECT_TRUE(parsed->Find(ResourceType::RcData, 1)->empty());
  // Type and key kind both matter; names ignore ASCII case.
  EXPECT_FALSE(parsed->Find(ResourceType::String, 64832));
  // Id 4 exists only as a String, just as 64832 above exists only as RcData.
  EXPECT_FALSE(parsed->Find(ResourceType::RcData, 4));
  EXPECT_TRUE(parsed->Find(ResourceType::RcData, "QUATTROCENTO"));
  EXPECT_FALSE(parsed->Find(ResourceType::RcData, "Quattro"));
}

TEST(ResourceBundle, PutReplacesTheEntryWithTheSameKey) {
  ResourceBundle bundle = SampleBundle();
  // The key differs from the stored one only in case, so it counts as the same: the number of
  // entries stays 4 and the size becomes that of the new value.
  bundle.Put(ResourceKey::Named(ResourceType::RcData, "quattrocento"), ToBytes("new"));
  EXPECT_EQ(bundle.Entries().size(), 4u);
  EXPECT_EQ(bundle.Find(ResourceType::RcData, "Quattrocento")->size(), 3u);
  EXPECT_TRUE(bundle.Remove(ResourceKey::Id(ResourceType::String, 4)));
  EXPECT_FALSE(bundle.Remove(ResourceKey::Id(ResourceType::String, 4)));
}

TEST(ResourceBundle, NoBundleInShortOrForeignBytes) {
  for (const Bytes& bytes : {Bytes{}, ToBytes("short"), Bytes(4096, 0xAB)}) {
    EXPECT_FALSE(ResourceBundle::ParseAtEnd(bytes));
  }
}

// Every truncation and every single-byte change of a bundle is noticed: the bundle reads as
// missing, or (for a change in an entry's bytes) just that entry does.
TEST(ResourceBundle, EveryTruncationAndByteFlipIsDetected) {
  const Bytes good = WithImage(SampleBundle().Serialize());
  // The full length is left out, as it is the one that parses. Short lengths cut into the image
  // itself, so nothing of the bundle is left.
  for (std::size_t length = 0; length < good.size(); ++length) {
    const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_FALSE(ResourceBundle::ParseAtEnd(cut)) << "truncated to " << length;
  }
  // Flips start where the bundle starts, because the checksums cover its data, index and trailer
  // but not the image in front.
  const std::size_t imageSize = good.size() - SampleBundle().Serialize().size();
  for (std::size_t i = imageSize; i < good.size(); ++i) {
    Bytes flipped = good;
    // This bit is also the one that separates upper from lower case in ASCII. A flipped letter in
    // a stored name would still match in a lookup, so the index checksum has to catch it.
    flipped[i] ^= 0x20;
    const auto parsed = ResourceBundle::ParseAtEnd(flipped);
    if (parsed) {
      EXPECT_EQ(parsed->Entries().size(), 3u) << "flip at " << i;
    }
  }
}

// Builds a bundle whose index and trailer carry the given values with correct checksums, as a
// hostile or buggy writer could.
Bytes CraftBundle(const Bytes& data, const Bytes& index, std::uint32_t count,
                  std::uint64_t indexSize, std::uint64_t bundleSize) {
  // The layout is data, then index, then trailer. Entry offsets count from the start of the data,
  // which is also the start of the bundle.
  Bytes out = data;
  out.insert(out.end(), index.begin(), index.end());
  const std::size_t trailer = out.size();
  out.insert(out.end(), std::begin(ResourceBundle::kMagic), std::end(ResourceBundle::kMagic));
  AppendLE<std::uint32_t>(out, ResourceBundle::kVersion);
  AppendLE<std::uint32_t>(out, count);
  AppendLE<std::uint64_t>(out, indexSize);
  AppendLE<std::uint64_t>(out, bundleSize);
  AppendLE<std::uint32_t>(out, Crc32(index));
  // The trailer checksum comes last because it covers everything from the magic on, including the
  // index checksum just written. Its own four bytes are not part of it.
  AppendLE<std::uint32_t>(out, Crc32(std::span<const std::uint8_t>(out).subspan(trailer)));
  return out;
}

Bytes IndexEntry(std::uint16_t nameLength, std::uint64_t offset, std::uint64_t size,
                 std::uint32_t crc) {
  Bytes entry;
  // Type and id together form the key that the accepted bundle below is asked for as RcData 1. A
  // name length of 0 goes with an id, and no name bytes follow, so an entry takes 28 bytes.
  AppendLE<std::uint16_t>(entry, 10);
  AppendLE<std::uint16_t>(entry, 1);
  AppendLE<std::uint16_t>(entry, nameLength);
  AppendLE<std::uint16_t>(entry, 0);
  AppendLE<std::uint64_t>(entry, offset);
  AppendLE<std::uint64_t>(entry, size);
  AppendLE<std::uint32_t>(entry, crc);
  return entry;
}

TEST(ResourceBundle, CraftedOutOfBoundsValuesAreRejected) {
  const Bytes data = ToBytes("0123456789");
  const std::uint32_t crc = Crc32(data);
  const Bytes entry = IndexEntry(0, 0, 10, crc);
  const std::uint64_t goodSize = data.size() + entry.size() + ResourceBundle::kTrailerSize;
  struct Case {
    const char* what;
    Bytes index;
    std::uint32_t count;
    std::uint64_t indexSize;
    std::uint64_t bundleSize;
  };
  // Values near 2^64 are there for sums that wrap: an offset of 2^64 - 3 plus a size of 10 gives
  // 7, which looks as if it lay within the 10 bytes of data. The plain case, offset 5 and size 10,
  // ends at 15.
  const Case cases[] = {
      {"bundle larger than the file", entry, 1, entry.size(), goodSize + 1},
      {"bundle size below the trailer", entry, 1, entry.size(), 8},
      {"bundle size near 2^64", entry, 1, entry.size(), ~std::uint64_t{0}},
      {"index larger than the bundle", entry, 1, goodSize, goodSize},
      {"index size near 2^64", entry, 1, ~std::uint64_t{0} - 20, goodSize},
      {"more entries than the index holds", entry, 2, entry.size(), goodSize},
      {"fewer entries than the index holds", entry, 0, entry.size(), goodSize},
      {"entry past the data", IndexEntry(0, 5, 10, crc), 1, entry.size(), goodSize},
      {"entry offset near 2^64", IndexEntry(0, ~std::uint64_t{0} - 2, 10, crc), 1, entry.size(),
       goodSize},
      {"name past the index", IndexEntry(200, 0, 10, crc), 1, entry.size(), goodSize},
  };
  for (const auto& c : cases) {
    const Bytes bundle = CraftBundle(data, c.index, c.count, c.indexSize, c.bundleSize);
    EXPECT_FALSE(ResourceBundle::ParseAtEnd(bundle)) << c.what;
  }
  // The same values, consistent, are accepted: the cases above fail for their one change.
  const auto good = ResourceBundle::ParseAtEnd(CraftBundle(data, entry, 1, entry.size(), goodSize));
  ASSERT_TRUE(good);
  EXPECT_EQ(good->Find(ResourceType::RcData, 1)->size(), 10u);
}

TEST(ResourceBundle, ReadsOnlyTheBundleOfAFile) {
  testing_support::TempDir dir;
  const Bytes file = WithImage(SampleBundle().Serialize());
  testing_support::WriteFile(dir / "exe", std::string(file.begin(), file.end()));
  EXPECT_EQ(ResourceBundle::ReadFromFile(dir / "exe").Entries().size(), 4u);
  // A missing file and a file without a bundle both give an empty bundle and no exception, so
  // Empty() does not tell the two apart.
  EXPECT_TRUE(ResourceBundle::ReadFromFile(dir / "missing").Empty());
  testing_support::WriteFile(dir / "plain", "no bundle here, just some bytes of a file");
  EXPECT_TRUE(ResourceBundle::ReadFromFile(dir / "plain").Empty());
}

}  // namespace
}  // namespace platform
