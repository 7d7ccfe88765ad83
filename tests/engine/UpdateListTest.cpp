/*
 * Checks how an update list, given as XML text, becomes a timestamp, an optional entry for the
 * launcher itself and a sequence of files, or else an error with a kind and a message. The parsing
 * tests build a body in memory and pass it through Parse, which keeps the parser's result beside
 * the paths it reported as cut. Many bodies call their root r and its first child h, because the
 * header is known by its place and not by its name. The conversion of timestamps and their
 * ordering are also called directly, without a list around them.
 */
#include "engine/formats/UpdateList.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/formats/Text.h"

namespace engine {
namespace {

// The same digest as kHashBytes, as text: change both together, or the comparisons of parsed
// hashes fail.
constexpr const char* kHash = "0123456789abcdef0123456789abcdef";
constexpr std::array<std::uint8_t, 16> kHashBytes = {
    0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};

// Keeps one parse's two outputs together. The accessors dereference the result, so they may be
// used only when it holds a value; a failed parse has just its error and tooLong to look at.
struct Parsed {
  ListResult result;
  std::vector<std::u16string> tooLong;  // paths that were cut, whole

  const UpdateList& list() const { return result->list; }
  const std::vector<File>& files() const { return result->files; }
};

// The body is taken by value and moved on, so a caller with a large list can move it in and avoid
// a copy. The parser fills the local vector through the pointer, and it is moved into Parsed only
// after the call has returned.
Parsed Parse(std::string body) {
  std::vector<std::u16string> tooLong;
  ListResult result = ParseUpdateList(std::move(body), &tooLong);
  return Parsed{std::move(result), std::move(tooLong)};
}

TEST(UpdateList, ReadsHeaderSelfAndEntriesInDocumentOrder) {
  const auto parsed = Parse(
      "<?xml version=\"1.0\"?>\n<files>\n"
      "  <header timestamp=\"00000000000000FF\"/>\n"
      "  <self path=\"launcher.exe\" hash=\"ABCDEF0123456789ABCDEF0123456789\" size=\"77\"/>\n"
      "  <critical path=\"bin\\client.exe\" hash=\"0123456789abcdef0123456789abcdef\" "
      "size=\"10\"/>\n"
      "  <!-- comments are not entries -->\n"
      "  <file path=\"data\\a&amp;b.dat\" hash=\"0123456789ABCDEF0123456789ABCDEF\" size=\"20\" "
      "once=\"\"><nested path=\"x\"/></file>\n"
      "</files>");
  ASSERT_TRUE(parsed.result.HasValue()) << Utf16ToUtf8(parsed.result.Error().message);
  EXPECT_TRUE(parsed.tooLong.empty());
  // The digits are hexadecimal: FF is 15 * 16 + 15 = 255.
  EXPECT_EQ(parsed.list().timestamp, 255u);
  ASSERT_TRUE(parsed.list().self);
  EXPECT_EQ(parsed.list().self->path, u"launcher.exe");
  // The launcher's own hash stays text, folded to lower case, while the hashes of the entries
  // below are decoded to bytes.
  EXPECT_EQ(parsed.list().self->hash, "abcdef0123456789abcdef0123456789");
  EXPECT_EQ(parsed.list().self->size, 77);
  const auto& files = parsed.files();
  // Only the critical and file elements count. The header and self are held apart, and neither the
  // XML comment, the line breaks between elements nor the element nested inside an entry adds one.
  ASSERT_EQ(files.size(), 2u);
  EXPECT_TRUE(files[0].critical);
  EXPECT_FALSE(files[0].once);
  EXPECT_EQ(files[0].path, u"bin\\client.exe");
  EXPECT_EQ(files[0].hash, kHashBytes);
  EXPECT_EQ(files[0].size, 10);
  EXPECT_FALSE(files[1].critical);
  // The attribute is present but empty: its presence is what sets the mark, not its value.
  EXPECT_TRUE(files[1].once);
  EXPECT_EQ(files[1].path, u"data\\a&b.dat");
  EXPECT_EQ(files[1].hash, kHashBytes);  // upper case gives the same bytes
  EXPECT_TRUE(files[1].hashValid);
  for (const File& file : files) {
    EXPECT_FALSE(file.current || file.end);  // marks are the run's, never the list's
  }
}

// One entry after the header; the table gives its attributes and what it must become.
TEST(UpdateList, EntryAttributes) {
  // The less obvious rules are pinned here. Element names are matched by case, so Critical is an
  // ordinary file; once='0' still sets the mark; a missing size reads as 0, and 0x10 as 16. A hash
  // needs 32 hex digits at its start, so the 34-character one is valid because its trailing ZZ is
  // ignored, while 31 digits are too few. A bad hash marks the entry and does not refuse the list.
  const struct {
    const char* what;
    std::string entry;
    bool critical;
    bool once;
    std::int64_t size;
    bool hashValid;
  } cases[] = {
      {"ordinary", "<file path='p' hash='0123456789abcdef0123456789abcdef' size='5'/>", false,
       false, 5, true},
      {"Critical with a capital C", "<Critical path='p' hash='0123456789abcdef0123456789abcdef'/>",
       false, false, 0, true},
      {"once=\"0\"", "<file path='p' hash='0123456789abcdef0123456789abcdef' once='0'/>", false,
       true, 0, true},
      {"once=\"\"", "<critical path='p' hash='0123456789abcdef0123456789abcdef' once=''/>", true,
       true, 0, true},
      {"hex size", "<file path='p' hash='0123456789abcdef0123456789abcdef' size='0x10'/>", false,
       false, 16, true},
      {"size with a plus and blanks",
       "<file path='p' hash='0123456789abcdef0123456789abcdef' "
       "size=' +7 '/>",
       false, false, 7, true},
      {"largest size",
       "<file path='p' hash='0123456789abcdef0123456789abcdef' "
       "size='9223372036854775807'/>",
       false, false, INT64_MAX, true},
      {"34-character hash", "<file path='p' hash='0123456789abcdef0123456789abcdefZZ'/>", false,
       false, 0, true},
      {"31-character hash", "<file path='p' hash='0123456789abcdef0123456789abcde'/>", false, false,
       0, false},
      {"hash with a non-digit", "<file path='p' hash='0123456789abcdef0123456789abcdeg'/>", false,
       false, 0, false},
      {"no hash", "<file path='p'/>", false, false, 0, false},
  };
  for (const auto& c : cases) {
    // The entry stands right after the header, the place where a self element would be taken out
    // of the files; these names are not self, so exactly one file must result.
    const auto parsed = Parse("<r><h timestamp='1'/>" + c.entry + "</r>");
    ASSERT_TRUE(parsed.result.HasValue()) << c.what;
    ASSERT_EQ(parsed.files().size(), 1u) << c.what;
    const File& file = parsed.files()[0];
    EXPECT_EQ(file.critical, c.critical) << c.what;
    EXPECT_EQ(file.once, c.once) << c.what;
    EXPECT_EQ(file.size, c.size) << c.what;
    EXPECT_EQ(file.hashValid, c.hashValid) << c.what;
    // The bytes are compared only for a valid hash; for the others the table promises nothing
    // about them.
    if (c.hashValid) {
      EXPECT_EQ(file.hash, kHashBytes) << c.what;
    }
  }
}

// A size that is negative or not a number would pass for something else (-1 once stood for the
// end of the list inside the run): the whole list is refused, naming the entry.
// The attributes of signed lists: read when well-formed, otherwise absent (which only a launcher
// with trusted keys refuses); other launchers' lists stay as they were.
TEST(UpdateList, Sha256AndExpiryAreReadWhenWellFormed) {
  // 64 hex digits make 32 bytes, and each pair AA is the byte 0xAA, which is what the expected
  // digest is filled with. Dropping one digit gives 63, too short; putting a g in its place
  // restores the length but not the validity.
  const std::string sha(64, 'A');
  const auto parsed = Parse(
      "<files><header timestamp=\"1\" expires=\"1800000000\"/>"
      "<self path=\"l\" hash=\"00\" size=\"1\" sha256=\"" +
      sha +
      "\"/>"
      "<file path=\"a\" hash=\"" +
      std::string(kHash) + "\" size=\"1\" sha256=\"" + sha +
      "\"/>"
      "<file path=\"b\" hash=\"" +
      std::string(kHash) + "\" size=\"1\" sha256=\"" + sha.substr(1) +
      "\"/>"
      "<file path=\"c\" hash=\"" +
      std::string(kHash) + "\" size=\"1\" sha256=\"" + sha.substr(1) +
      "g\"/>"
      "<file path=\"d\" hash=\"" +
      std::string(kHash) + "\" size=\"1\"/></files>");
  ASSERT_TRUE(parsed.result) << Utf16ToUtf8(parsed.result.Error().message);
  Sha256Digest all{};
  all.fill(0xAA);
  EXPECT_EQ(parsed.list().expires, 1800000000);
  EXPECT_FALSE(parsed.list().expiresUnreadable);
  EXPECT_EQ(parsed.list().self->sha256, all);
  ASSERT_EQ(parsed.files().size(), 4u);
  EXPECT_EQ(parsed.files()[0].sha256, all);
  EXPECT_FALSE(parsed.files()[1].sha256) << "63 digits";
  EXPECT_FALSE(parsed.files()[2].sha256) << "not a digit";
  EXPECT_FALSE(parsed.files()[3].sha256) << "none";

  // Each of these leaves the list readable, with no expiry and the flag set. The rule is stricter
  // than the one for sizes, where 0x10 is accepted. The last value has 19 digits and would still
  // fit a signed 64-bit integer, so it is not overflow of that type that rules it out.
  for (const char* expires : {"", "-1", "1e9", "0x10", "1234567890123456789"}) {
    const auto odd =
        Parse(std::string("<files><header timestamp=\"1\" expires=\"") + expires + "\"/></files>");
    ASSERT_TRUE(odd.result) << expires;
    EXPECT_FALSE(odd.list().expires) << expires;
    EXPECT_TRUE(odd.list().expiresUnreadable) << expires;
  }
  // An absent expiry is told apart from an unreadable one: both leave expires unset, but only the
  // unreadable one raises the flag.
  const auto old = Parse("<files><header timestamp=\"1\"/></files>");
  EXPECT_FALSE(old.list().expires);
  EXPECT_FALSE(old.list().expiresUnreadable);
}

TEST(UpdateList, SizesThatAreNotWholeNumbersRefuseTheList) {
  // The sign alone is enough to refuse, as -0 shows. 9223372036854775808 and 0x8000000000000000
  // are both 2^63, one more than the largest size accepted. An empty value is refused too,
  // although leaving the attribute out is allowed.
  const char* sizes[] = {"-1",
                         "-3",
                         "-0",
                         "ab",
                         "12ab",
                         "",
                         " ",
                         "0x",
                         "1.5",
                         "9223372036854775808",
                         "0x8000000000000000",
                         "1 2"};
  // The decoded size is read by the same rule, and refused alike.
  for (const std::string attribute : {"size", "decoded-size"}) {
    for (const char* size : sizes) {
      for (const std::string element : {"file", "self"}) {
        // The bad element comes second, so that self is read as the launcher's own entry and not
        // as a file. The valid entry after it shows that one bad size costs the whole list, not
        // just its own entry.
        const auto parsed = Parse(std::string("<r><h timestamp='1'/><") + element +
                                  " path='bad' hash='" + kHash + "' " + attribute + "='" + size +
                                  "'/><file path='later' hash='" + kHash + "'/></r>");
        ASSERT_FALSE(parsed.result.HasValue())
            << element << " " << attribute << " '" << size << "'";
        EXPECT_EQ(parsed.result.Error().kind, ListError::Kind::Malformed);
        // The value is quoted exactly as written, blanks included, after the path of the entry it
        // belongs to.
        EXPECT_EQ(parsed.result.Error().message, u"bad: the " + Utf8ToUtf16(attribute) + u" \"" +
                                                     Utf8ToUtf16(size) +
                                                     u"\" is not a whole number of bytes");
      }
    }
  }
}

// The decoded size of the contents, on the entries and on the launcher's own: a list without it
// is read as before, with the size unknown.
TEST(UpdateList, DecodedSizeIsReadWhenGiven) {
  const auto parsed = Parse(std::string("<r><h timestamp='1'/><self path='s' hash='") + kHash +
                            "' size='3' decoded-size='77'/><file path='a' hash='" + kHash +
                            "' size='5' decoded-size='123'/><file path='b' hash='" + kHash +
                            "' decoded-size='0'/><file path='c' hash='" + kHash + "'/></r>");
  ASSERT_TRUE(parsed.result.HasValue());
  ASSERT_TRUE(parsed.list().self);
  EXPECT_EQ(parsed.list().self->decodedSize, 77);
  ASSERT_EQ(parsed.files().size(), 3u);
  EXPECT_EQ(parsed.files()[0].decodedSize, 123);
  EXPECT_EQ(parsed.files()[0].size, 5);
  // Zero is a known size and must stay distinct from the unset value that entry c gets below.
  EXPECT_EQ(parsed.files()[1].decodedSize, 0);  // an empty file
  EXPECT_FALSE(parsed.files()[2].decodedSize);
  const auto old =
      Parse(std::string("<r><h timestamp='1'/><self path='s' hash='") + kHash + "' size='3'/></r>");
  ASSERT_TRUE(old.result.HasValue());
  EXPECT_FALSE(old.list().self->decodedSize);
}

// Once a file has come before it, a self element loses its meaning and is listed like any other
// entry, with its size and its once mark.
TEST(UpdateList, SelfOnlyInSecondPlace) {
  const auto parsed = Parse(
      "<r><h timestamp='1'/><file path='a' hash='0123456789abcdef0123456789abcdef'/>"
      "<self path='s' hash='0123456789abcdef0123456789abcdef' size='3' once=''/></r>");
  ASSERT_TRUE(parsed.result.HasValue());
  EXPECT_FALSE(parsed.list().self);
  ASSERT_EQ(parsed.files().size(), 2u);
  EXPECT_EQ(parsed.files()[1].path, u"s");
  EXPECT_EQ(parsed.files()[1].size, 3);
  EXPECT_TRUE(parsed.files()[1].once);
}

TEST(UpdateList, TextBetweenEntriesBecomesAnEntryWithoutDigest) {
  const auto parsed = Parse(
      "<r><h timestamp='1'/>stray text<file path='a' hash='0123456789abcdef0123456789abcdef'/>"
      "</r>");
  ASSERT_TRUE(parsed.result.HasValue());
  // Stray text takes a place in the list, with an empty path and an invalid hash, so it is not
  // silently dropped. Blank text between elements does not do this: the indented lists in the
  // other tests yield no extra entries.
  ASSERT_EQ(parsed.files().size(), 2u);
  EXPECT_EQ(parsed.files()[0].path, u"");
  EXPECT_FALSE(parsed.files()[0].hashValid);
}

TEST(UpdateList, TimestampConversion) {
  // One to 16 hex digits are taken as a raw 64-bit pattern, so even all ones passes here; what the
  // pattern means as a number matters only when timestamps are compared. Unlike in a size, a
  // leading blank is an error, and so is a missing attribute.
  const struct {
    std::string attribute;
    std::optional<std::uint64_t> bits;  // nothing: the conversion error
  } cases[] = {
      {"timestamp='00000000000000FF'", 255},
      {"timestamp='ff'", 255},
      {"timestamp='7FEFFFFFFFFFFFFF'", 0x7FEFFFFFFFFFFFFF},
      {"timestamp='FFFFFFFFFFFFFFFF'", ~std::uint64_t{0}},
      {"timestamp='10000000000000000'", std::nullopt},  // 17 digits
      {"timestamp=''", std::nullopt},
      {"timestamp='zz'", std::nullopt},
      {"timestamp=' 1'", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto parsed = Parse("<r><h " + c.attribute + "/></r>");
    if (c.bits) {
      ASSERT_TRUE(parsed.result.HasValue()) << c.attribute;
      EXPECT_EQ(parsed.list().timestamp, *c.bits) << c.attribute;
    } else {
      ASSERT_FALSE(parsed.result.HasValue()) << c.attribute;
      EXPECT_EQ(parsed.result.Error().kind, ListError::Kind::Timestamp) << c.attribute;
    }
  }
  try {
    HexTimestampToBits("0xzz");
    // Reached only if the call did not throw.
    FAIL();
  } catch (const ConvertError& error) {
    EXPECT_STREQ(error.what(), "'0xzz' is not a valid integer value");
  }
}

// An empty root is well-formed XML, so the failure is one of the timestamp and not Malformed:
// without a header there are no digits, and the message quotes the prefix alone.
TEST(UpdateList, EmptyRootFailsTheConversionOfBareHexPrefixWithoutABox) {
  const auto parsed = Parse("<files/>");
  ASSERT_FALSE(parsed.result.HasValue());
  EXPECT_EQ(parsed.result.Error().kind, ListError::Kind::Timestamp);
  EXPECT_EQ(parsed.result.Error().message, u"'0x' is not a valid integer value");
  EXPECT_TRUE(parsed.tooLong.empty());
}

// A list cut short anywhere before the root's end tag (a dropped connection, a proxy) is never
// taken for a shorter list.
TEST(UpdateList, EveryCutBeforeTheEndOfTheRootIsAnError) {
  std::string list = "<?xml version=\"1.0\"?>\n<files>\n  <header timestamp=\"1F\"/>\n";
  list += "  <self path=\"launcher\" hash=\"" + std::string(kHash) + "\" size=\"12\"/>\n";
  for (int i = 0; i < 5; ++i) {
    list += "  <file path=\"data\\f" + std::to_string(i) + ".dat\" hash=\"" + kHash + "\" size=\"" +
            std::to_string(100 + i) + "\"/>\n";
  }
  list += "  <critical path=\"bin\\game\" hash=\"" + std::string(kHash) + "\" size=\"7\"/>\n";
  const std::size_t rootEnd = list.size() + std::string("</files").size();
  list += "</files>\n";
  // The whole list must parse first; otherwise the failures below could come from the list itself
  // and not from the cut.
  ASSERT_TRUE(Parse(list).result.HasValue());
  for (std::size_t cut = 0; cut < rootEnd; ++cut) {
    const auto parsed = Parse(list.substr(0, cut));
    ASSERT_FALSE(parsed.result.HasValue()) << "cut at " << cut;
    // Malformed is expected even where the cut falls before the header, so broken syntax is
    // reported ahead of a missing timestamp. The first cut, at 0, is an empty body.
    EXPECT_EQ(parsed.result.Error().kind, ListError::Kind::Malformed) << "cut at " << cut;
    EXPECT_TRUE(parsed.tooLong.empty()) << "cut at " << cut;
  }
}

TEST(UpdateList, ParseErrorNamesTheProblemAndWhere) {
  const auto parsed = Parse("<r><h timestamp='2'/><file path='c' <broken");
  ASSERT_FALSE(parsed.result.HasValue());
  EXPECT_EQ(parsed.result.Error().kind, ListError::Kind::Malformed);
  // The offset counts from zero. The root tag takes bytes 0 to 2, the header 3 to 20, and the file
  // tag runs from 21 up to the second "<", which is byte 36.
  EXPECT_EQ(parsed.result.Error().message, u"Error parsing start element tag (at byte 36)");
}

// The memory budget bounds hostile lists, not real ones: a client of 200,000 files is read.
TEST(UpdateList, ARealListOf200000EntriesIsRead) {
  // Each entry takes about 110 bytes, so the body grows to some 22 million; it is moved into Parse
  // for that reason.
  std::string list = "<?xml version=\"1.0\"?>\n<files>\n  <header timestamp=\"1F\"/>\n";
  for (int i = 0; i < 200000; ++i) {
    list += "  <file path=\"data\\textures\\region" + std::to_string(i % 97) + "\\tile_" +
            std::to_string(i) + ".dds\" hash=\"" + kHash + "\" size=\"" + std::to_string(1000 + i) +
            "\"/>\n";
  }
  list += "</files>\n";
  const auto parsed = Parse(std::move(list));
  ASSERT_TRUE(parsed.result.HasValue()) << Utf16ToUtf8(parsed.result.Error().message);
  ASSERT_EQ(parsed.files().size(), 200000u);
  // The last index is 199999, and 199999 - 97 * 2061 = 82 gives its region. Checking the last
  // entry shows that the end of the list was read too.
  EXPECT_EQ(parsed.files().back().path, u"data\\textures\\region82\\tile_199999.dds");
}

TEST(UpdateList, BodyEndsAtItsFirstZeroByte) {
  // The length is explicit because a string built from the bare literal would stop at the zero. It
  // is 25 bytes of XML, the zero, 8 bytes of garbage and the literal's own terminator: 35.
  const std::string body("<r><h timestamp='3'/></r>\0<garbage", 35);
  const auto parsed = Parse(body);
  ASSERT_TRUE(parsed.result.HasValue());
  EXPECT_TRUE(parsed.tooLong.empty());
  EXPECT_EQ(parsed.list().timestamp, 3u);
}

TEST(UpdateList, OverlongPathWarnsAndKeepsTheFirst4095Units) {
  const std::string path(5000, 'p');
  const auto parsed =
      Parse("<r><h timestamp='1'/><file path='" + path + "' hash='" + kHash + "'/></r>");
  ASSERT_TRUE(parsed.result.HasValue());
  ASSERT_EQ(parsed.files().size(), 1u);
  EXPECT_EQ(parsed.files()[0].path, std::u16string(4095, u'p'));
  // The entry keeps the shortened path, while the full 5000 characters are reported here, so a
  // warning can show the whole name.
  EXPECT_EQ(parsed.tooLong, std::vector<std::u16string>{Utf8ToUtf16(path)});
}

TEST(UpdateList, TimestampsOrderAsDoubles) {
  // The exponent bits are all ones and the fraction is not zero, which makes this a NaN: every
  // ordered comparison with it is false, whichever side it is on.
  const std::uint64_t nan = 0x7FF8000000000001;
  const std::uint64_t negativeZeroish = 0x8000000000000001;  // top bit set: negative
  // Comparing the patterns as unsigned integers would call the NaN, the tiny negative number and
  // -infinity newer than 0; as doubles none of them is. Small patterns such as 255 and 254 are
  // subnormal doubles and still order like the integers. The last pair is the largest finite
  // double and its neighbour, one bit apart, so the comparison allows no tolerance.
  const struct {
    std::uint64_t list;
    std::uint64_t saved;
    bool newer;
  } cases[] = {
      {255, 254, true},
      {255, 255, false},
      {254, 255, false},
      {1, 0, true},
      {0x4000000000000000, 0x3FF0000000000000, true},  // 2.0 > 1.0
      {nan, 0, false},
      {nan, negativeZeroish, false},
      {nan, nan, false},
      {0, nan, false},
      {negativeZeroish, 0, false},
      {0xFFF0000000000000, 0, false},  // -infinity
      {0x7FEFFFFFFFFFFFFF, 0x7FEFFFFFFFFFFFFE, true},
  };
  for (const auto& c : cases) {
    // The arguments are the list's timestamp first and the saved one second; equal values are not
    // newer.
    EXPECT_EQ(IsNewerTimestamp(c.list, c.saved), c.newer)
        << std::hex << c.list << " vs " << c.saved;
  }
}

}  // namespace
}  // namespace engine
