/*
 * Checks how the launcher's settings are decoded from a scrambled resource, how a missing record
 * or an unreadable data.dat is reported, and how the saved timestamp is read and written. Records
 * are built by hand and handed to LoadSettings in a resource bundle, together with a temporary
 * folder standing for the launcher's own. Because the bytes don't come from EncodeSettingsRecord,
 * a mistake shared by encoder and decoder would still show. The fixture tests keep one good record
 * and vary only what lies at data.dat.
 */
#include "engine/formats/Settings.h"

#include <gtest/gtest.h>

#include "engine/formats/SettingsRecord.h"
#include "engine/formats/SettingsTable.h"
#include "engine/formats/Text.h"
#include "platform/ByteIO.h"
#include "platform/Files.h"
#include "support/RecordingDialogs.h"
#include "support/TempDir.h"

namespace engine {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::RecordingDialogs;
using testing_support::TempDir;

// The plain record written out by hand: counts and UTF-16LE units, then scrambled.
Bytes StoredRecord(const std::vector<std::u16string>& fields, const Bytes& extra = {}) {
  // Counts are in UTF-16 units, not bytes: u"r" becomes 01 00 72 00 before scrambling.
  Bytes plain;
  for (const auto& field : fields) {
    platform::AppendLE<std::uint16_t>(plain, static_cast<std::uint16_t>(field.size()));
    for (char16_t unit : field) {
      platform::AppendLE<std::uint16_t>(plain, unit);
    }
  }
  // Extra bytes join before the scrambling, so a test can append padding or a false count that
  // decodes to exactly the values it gave.
  plain.insert(plain.end(), extra.begin(), extra.end());
  // One index runs over the whole record: the counts are scrambled too, and the table doesn't
  // restart at a new field. XOR undoes itself, so the same step also decodes.
  for (std::size_t i = 0; i < plain.size(); ++i) {
    plain[i] ^= kSettingsTable[i % 512];
  }
  return plain;
}

platform::ResourceBundle BundleWith(const Bytes& stored) {
  platform::ResourceBundle bundle;
  bundle.Put(platform::ResourceKey::Id(platform::ResourceType::RcData, kSettingsResourceId),
             stored);
  return bundle;
}

TEST(SettingsRecord, DecodesTheScrambledLayoutFieldByField) {
  // The ten bytes after the sixth field must not stop the decoding.
  const auto stored =
      StoredRecord({u"r", u"http://h/", u"Orvane", u"0", u"1", u"bin\\game.exe"}, Bytes(10, 0xEE));
  const auto record = DecodeSettingsRecord(stored);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->reserved, u"r");
  EXPECT_EQ(record->baseUrl, u"http://h/");
  EXPECT_EQ(record->shortcutName, u"Orvane");
  EXPECT_EQ(record->noShortcut, u"0");
  EXPECT_EQ(record->backup, u"1");
  EXPECT_EQ(record->gamePath, u"bin\\game.exe");
  // Encoding writes the six fields alone, so the trailing bytes do not come back.
  EXPECT_EQ(EncodeSettingsRecord(*record),
            StoredRecord({u"r", u"http://h/", u"Orvane", u"0", u"1", u"bin\\game.exe"}));
}

TEST(SettingsRecord, LongRecordsUseTheTableCyclically) {
  // A base address longer than the 512-byte table: byte 512 uses table byte 0 again.
  const std::u16string url = u"https://" + std::u16string(600, u'x') + u"é/";
  const auto stored = StoredRecord({u"", url, u"", u"0", u"0", u"game"});
  // The address has 610 units, which makes the record 1244 bytes: the table index wraps at 512 and
  // again at 1024.
  ASSERT_GT(stored.size(), 1024u);
  EXPECT_EQ(DecodeSettingsRecord(stored)->baseUrl, url);
}

TEST(SettingsRecord, CountsPastTheEndReadAsNoRecord) {
  const auto stored = StoredRecord({u"r", u"http://h/", u"s", u"0", u"0", u"g"});
  // Every proper prefix must fail, the empty one included. The last field is not empty, so even
  // losing one byte leaves its count unmet.
  for (std::size_t length = 0; length < stored.size(); ++length) {
    const Bytes cut(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_FALSE(DecodeSettingsRecord(cut)) << "cut to " << length;
  }
  // The count claims 65535 units while only one follows.
  EXPECT_FALSE(DecodeSettingsRecord(StoredRecord({}, Bytes{0xFF, 0xFF, 'a', 0})));
}

TEST(Settings, SwitchTextsAreFalseOnlyWhenExactlyZero) {
  // The text is compared, not parsed as a number: "00" and the empty text both count as on. Each
  // row puts its text into both switches.
  const struct {
    std::u16string text;
    bool on;
  } cases[] = {{u"0", false}, {u"1", true}, {u"", true}, {u"00", true}, {u" 0", true}};
  TempDir dir;
  for (const auto& c : cases) {
    const auto settings =
        LoadSettings(BundleWith(StoredRecord({u"", u"u/", u"", c.text, c.text, u"g"})), dir.Path());
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->noShortcut, c.on) << "\"" << Utf16ToUtf8(c.text) << "\"";
    EXPECT_EQ(settings->backup, c.on);
  }
}

// A launcher without settings cannot start: its box says so, and its details give the command
// that writes settings into this very launcher.
TEST(Settings, AMissingOrDamagedRecordIsNoSettings) {
  const auto good = StoredRecord({u"", u"u/", u"", u"0", u"0", u"game"});
  // In turn: no resource at all, a record whose last unit lost its second byte, and a resource
  // given no bytes.
  const platform::ResourceBundle bundles[] = {
      {}, BundleWith(Bytes(good.begin(), good.end() - 1)), BundleWith({})};
  TempDir dir;
  for (const auto& bundle : bundles) {
    const auto settings = LoadSettings(bundle, dir.Path());
    ASSERT_FALSE(settings);
    EXPECT_EQ(settings.Error().kind, SettingsFailure::Kind::NoRecord);
    RecordingDialogs dialogs;
    // The path has a space and an apostrophe, so the command needs shell quoting: the quote is
    // closed, an escaped apostrophe follows, and a new quote opens.
    ShowSettingsFailure(dialogs, settings.Error(), "/games/Bob's game/launcher");
    const auto boxes = dialogs.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"No settings. Please use Skinwright.exe");
    EXPECT_EQ(boxes[0].caption, u"Error");
    EXPECT_EQ(boxes[0].icon, DialogIcon::Error);
    EXPECT_NE(boxes[0].details.find(u"skinwright settings set '/games/Bob'\\''s game/launcher'"),
              std::u16string::npos)
        << Utf16ToUtf8(boxes[0].details);
  }
}

TEST(Settings, DataDatSitsInTheGameExecutablesFolder) {
  const std::filesystem::path root = "/games/orvane";
  // Both kinds of slash separate folders, even mixed in one path. A path without a folder, or an
  // empty one, leaves data.dat in the root.
  const struct {
    std::u16string gamePath;
    std::filesystem::path expected;
  } cases[] = {
      {u"client.exe", root / "data.dat"},
      {u"bin\\client.exe", root / "bin/data.dat"},
      {u"bin/x64\\client", root / "bin/x64/data.dat"},
      {u"", root / "data.dat"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DataDatPath(root, c.gamePath), c.expected) << Utf16ToUtf8(c.gamePath);
  }
}

class LoadSettingsTest : public ::testing::Test {
 protected:
  // The record's game path lies in bin, so data.dat belongs there, and saving fails if that folder
  // is missing.
  void SetUp() override { std::filesystem::create_directory(dir / "bin"); }
  // Reads the disk anew at each call, so a second Load shows what a save really left there.
  Expected<Settings, SettingsFailure> Load() {
    return LoadSettings(
        BundleWith(StoredRecord({u"res", u"http://h/", u"Short", u"0", u"1", u"bin\\client.exe"})),
        dir.Path());
  }
  TempDir dir;
};

TEST_F(LoadSettingsTest, ReadsTheRecordAndTheSavedTimestamp) {
  // Bytes are little-endian. A short file is filled up with zeros, so 07 alone reads as 7, and
  // bytes after the eighth are ignored, so the nine-byte row gives 255. The explicit lengths keep
  // zero bytes inside the strings.
  const struct {
    const char* what;
    std::optional<std::string> dataDat;
    std::int64_t saved;
  } cases[] = {
      {"no data.dat", std::nullopt, 0},
      {"empty data.dat", std::string(), 0},
      {"one byte", std::string("\x07"), 7},
      {"eight bytes", std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8), 0x0807060504030201},
      {"nine bytes", std::string("\xFF\0\0\0\0\0\0\0\x09", 9), 255},
      {"top bit set", std::string("\0\0\0\0\0\0\0\x80", 8), INT64_MIN},
  };
  for (const auto& c : cases) {
    // Clears the previous row's file; removing one that doesn't exist is no error.
    std::filesystem::remove(dir / "bin" / "data.dat");
    if (c.dataDat) {
      testing_support::WriteFile(dir / "bin" / "data.dat", *c.dataDat);
    }
    const auto settings = Load();
    ASSERT_TRUE(settings) << c.what;
    EXPECT_EQ(settings->savedTimestamp, c.saved) << c.what;
    EXPECT_EQ(settings->reserved, u"res");
    EXPECT_EQ(settings->baseUrl, u"http://h/");
    EXPECT_EQ(settings->shortcutName, u"Short");
    EXPECT_EQ(settings->gamePath, u"bin\\client.exe");
    EXPECT_FALSE(settings->noShortcut);
    EXPECT_TRUE(settings->backup);
  }
}

// A data.dat that cannot be read is no reason to fail without a word: the box says which file
// and what to do.
TEST_F(LoadSettingsTest, ADataDatThatCannotBeReadIsNamed) {
  // A folder in the file's place makes the read fail though the path exists. A missing file would
  // not do, since that loads as timestamp 0.
  std::filesystem::create_directory(dir / "bin" / "data.dat");
  const auto settings = Load();
  ASSERT_FALSE(settings);
  EXPECT_EQ(settings.Error().kind, SettingsFailure::Kind::DataDatUnread);
  RecordingDialogs dialogs;
  ShowSettingsFailure(dialogs, settings.Error(), "/games/launcher");
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_NE(dialogs.Boxes()[0].text.find(u"data.dat"), std::u16string::npos);
  EXPECT_EQ(dialogs.Boxes()[0].caption, u"Error");
}

TEST_F(LoadSettingsTest, SaveTimestampWritesExactlyEightBytesAndRemembersThem) {
  auto settings = Load();
  ASSERT_TRUE(settings);
  // The last argument is updated by the call, so the settings in memory follow the file.
  SaveTimestamp(dir.Path(), settings->gamePath, 0x0102030405060708, settings->savedTimestamp);
  EXPECT_EQ(testing_support::ReadFile(dir / "bin" / "data.dat"),
            std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8));
  EXPECT_EQ(settings->savedTimestamp, 0x0102030405060708);
  EXPECT_EQ(Load()->savedTimestamp, 0x0102030405060708);
}

TEST_F(LoadSettingsTest, SaveTimestampFailureKeepsTheSavedValue) {
  auto settings = Load();
  ASSERT_TRUE(settings);
  SaveTimestamp(dir.Path(), settings->gamePath, 5, settings->savedTimestamp);
  // Without its folder data.dat can't be written. The value in memory must then stay 5, not become
  // 9, or it would claim a save that never reached the disk.
  std::filesystem::remove_all(dir / "bin");
  EXPECT_THROW(SaveTimestamp(dir.Path(), settings->gamePath, 9, settings->savedTimestamp),
               platform::FileError);
  EXPECT_EQ(settings->savedTimestamp, 5);
}

}  // namespace
}  // namespace engine
