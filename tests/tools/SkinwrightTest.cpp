// skinwright as operators run it: the real program on copies of a real executable.

#include <gtest/gtest.h>

#include "engine/formats/Settings.h"
#include "engine/formats/SettingsRecord.h"
#include "engine/formats/Text.h"
#include "platform/ExecutableImage.h"
#include "platform/Files.h"
#include "skin/Png.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"
#include "tools/SkinwrightProcess.h"

namespace {

using testing_support::ProcessResult;
using testing_support::RunProcess;
using testing_support::TempDir;

// A real executable that skinwright gave a resource bundle, as the build gives every launcher.
class SkinwrightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exe = dir / "launcher";
    ASSERT_EQ(MakeLauncher(exe), "");
    // The size with bundle, font and strings in place. Tests compare with it later to show that a
    // refused command added nothing to the file.
    built = Size();
  }
  std::uintmax_t Size() const { return std::filesystem::file_size(exe); }

  TempDir dir;
  std::filesystem::path exe;
  std::uintmax_t built = 0;
};

TEST_F(SkinwrightTest, SettingsRoundTripAndTheExecutableStillRuns) {
  // The values are chosen to be awkward: a backslash, accented and Japanese letters, an emoji that
  // takes two UTF-16 units, a shortcut name with a blank, and a switch whose value starts with a
  // blank. They must come back unchanged through the UTF-16 record.
  const ProcessResult set =
      Skinwright({"settings", "set", exe, "--base-url", "https://updates.example.org/jogo/",
                  "--game-path", "bin\\Cliente Ünïcødé 日本.exe", "--reserved", "notas 😀",
                  "--shortcut", "Orvane Quillmoor", "--no-shortcut", " 0", "--backup", "1"});
  ASSERT_EQ(set.exitCode, 0) << set.err;
  EXPECT_EQ(set.out, "");

  const ProcessResult show = Skinwright({"settings", "show", exe});
  ASSERT_EQ(show.exitCode, 0) << show.err;
  // The whole output is compared, which fixes the order of the fields as well. "noShortcut:" is
  // followed by two blanks: the separator and the one that belongs to the value " 0".
  EXPECT_EQ(show.out,
            "reserved: notas 😀\n"
            "baseUrl: https://updates.example.org/jogo/\n"
            "shortcutName: Orvane Quillmoor\n"
            "noShortcut:  0\n"
            "backup: 1\n"
            "gamePath: bin\\Cliente Ünïcødé 日本.exe\n");

  EXPECT_EQ(RunProcess({exe.string()}).exitCode, 0);
  // Writing settings rewrites the launcher, so the owner's execute permission has to be carried
  // over or the result could not be started.
  EXPECT_NE(std::filesystem::status(exe).permissions() & std::filesystem::perms::owner_exec,
            std::filesystem::perms::none);

  // The launcher decodes what the tool wrote.
  const auto read = engine::LoadSettings(platform::ResourceBundle::ReadFromFile(exe), dir.Path());
  ASSERT_TRUE(read);
  const engine::Settings& settings = read.Value();
  EXPECT_EQ(settings.gamePath, engine::Utf8ToUtf16("bin\\Cliente Ünïcødé 日本.exe"));
  EXPECT_EQ(settings.shortcutName, u"Orvane Quillmoor");
  // The stored value is " 0", not "0", and with the blank it counts as switched on. The tool must
  // therefore keep the blank, since trimming it would change what the launcher does.
  EXPECT_TRUE(settings.noShortcut);
  EXPECT_TRUE(settings.backup);
}

TEST_F(SkinwrightTest, SettingsDefaults) {
  ASSERT_EQ(
      Skinwright({"settings", "set", exe, "--base-url", "http://h/", "--game-path", "g"}).exitCode,
      0);
  // The reserved field, which no launcher reads, is shown only when it holds text.
  EXPECT_EQ(Skinwright({"settings", "show", exe}).out,
            "baseUrl: http://h/\nshortcutName: \nnoShortcut: 0\nbackup: 0\ngamePath: g\n");
}

// Changing one field keeps the others: an operator who moves the server keeps the shortcut and
// the switches. Only a launcher without settings needs the address and the game path.
TEST_F(SkinwrightTest, SettingsSetKeepsTheFieldsNotGiven) {
  const ProcessResult first = Skinwright({"settings", "set", exe, "--shortcut", "Orvane"});
  // Leaving out a needed option is a usage error, hence 2 and not 1. The same command succeeds
  // once the launcher has settings to take the missing fields from.
  EXPECT_EQ(first.exitCode, 2);
  EXPECT_NE(first.err.find("has no settings yet, so --base-url and --game-path are both needed"),
            std::string::npos)
      << first.err;
  EXPECT_EQ(Size(), built);

  // The steps build on one another, so their order matters: each expected text holds the fields
  // set by earlier steps. The third shows that an empty --shortcut clears the name, whereas the
  // second, which leaves the option out, keeps it.
  const struct {
    std::vector<std::string> options;
    std::string shown;
  } steps[] = {
      {{"--base-url", "https://a.example.org/", "--game-path", "bin\\game", "--shortcut", "Orvane",
        "--no-shortcut", "1", "--backup", "1"},
       "baseUrl: https://a.example.org/\nshortcutName: Orvane\nnoShortcut: 1\nbackup: 1\n"
       "gamePath: bin\\game\n"},
      {{"--base-url", "https://b.example.org/jogo/"},
       "baseUrl: https://b.example.org/jogo/\nshortcutName: Orvane\nnoShortcut: 1\nbackup: 1\n"
       "gamePath: bin\\game\n"},
      {{"--shortcut", "", "--backup", "0", "--reserved", "notes"},
       "reserved: notes\nbaseUrl: https://b.example.org/jogo/\nshortcutName: \nnoShortcut: 1\n"
       "backup: 0\ngamePath: bin\\game\n"},
      {{"--game-path", "client", "--reserved", ""},
       "baseUrl: https://b.example.org/jogo/\nshortcutName: \nnoShortcut: 1\nbackup: 0\n"
       "gamePath: client\n"},
  };
  for (const auto& step : steps) {
    std::vector<std::string> args = {"settings", "set", exe};
    args.insert(args.end(), step.options.begin(), step.options.end());
    const ProcessResult set = Skinwright(args);
    ASSERT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(Skinwright({"settings", "show", exe}).out, step.shown) << step.options[0];
  }
  // A refused address leaves every field as it was.
  const auto before = platform::ReadWholeFile(exe);
  // The address is refused for its scheme, with exit code 1, and the settings of the last step
  // must still be there byte for byte.
  EXPECT_EQ(Skinwright({"settings", "set", exe, "--base-url", "ftp://c/"}).exitCode, 1);
  EXPECT_EQ(platform::ReadWholeFile(exe), before);

  // Damaged settings cannot be kept in part: they are written anew from both needed fields.
  auto damaged = engine::EncodeSettingsRecord({u"", u"http://h/", u"", u"0", u"0", u"g"});
  damaged.resize(5);
  testing_support::WriteFile(dir / "damaged", std::string(damaged.begin(), damaged.end()));
  // 64832 is the resource under which the launcher keeps its settings, so this puts the truncated
  // record in the place of the good one.
  ASSERT_EQ(Skinwright({"resource", "put", exe, "rcdata", "64832", dir / "damaged"}).exitCode, 0);
  const ProcessResult refused = Skinwright({"settings", "set", exe, "--shortcut", "X"});
  // With nothing readable to keep, the command falls back to the rule for a launcher without
  // settings: both the address and the game path have to be given, and their absence is again a
  // usage error.
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("has damaged settings"), std::string::npos) << refused.err;
  ASSERT_EQ(
      Skinwright({"settings", "set", exe, "--base-url", "http://h/", "--game-path", "g"}).exitCode,
      0);
  EXPECT_EQ(Skinwright({"settings", "show", exe}).out,
            "baseUrl: http://h/\nshortcutName: \nnoShortcut: 0\nbackup: 0\ngamePath: g\n");
}

TEST_F(SkinwrightTest, RewritingKeepsOtherResourcesAndNeverStacksBundles) {
  testing_support::WriteFile(dir / "font.otf", "pretend font");
  // The launcher already has a resource of this name from SetUp. Putting another one replaces it,
  // which the listing below confirms with 12 bytes, the length of "pretend font".
  ASSERT_EQ(
      Skinwright({"resource", "put", exe, "rcdata", "Quattrocento", dir / "font.otf"}).exitCode, 0);
  const std::vector<std::string> set = {"settings",  "set",         exe, "--base-url",
                                        "http://h/", "--game-path", "g"};
  ASSERT_EQ(Skinwright(set).exitCode, 0);
  const auto once = Size();
  ASSERT_EQ(Skinwright(set).exitCode, 0);
  // Writing the same settings a second time must give the same size. A second bundle appended
  // behind the first would make the file grow with each change.
  EXPECT_EQ(Size(), once);

  const ProcessResult list = Skinwright({"resource", "list", exe});
  EXPECT_NE(list.out.find("rcdata \"Quattrocento\"\t12 bytes"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("rcdata 64832"), std::string::npos) << list.out;

  // A damaged bundle reads as none; it is replaced, not stacked on, once the operator says so.
  auto bytes = platform::ReadWholeFile(exe);
  // The bundle sits at the end of the file, so a byte 20 from the end belongs to it and not to the
  // program. Inverting it makes the bundle unreadable while the program part stays whole.
  bytes[bytes.size() - 20] ^= 0xFF;
  // The permissions are passed along so that the replaced file can still be executed at the end of
  // the test.
  platform::ReplaceFileAtomically(exe, bytes, std::filesystem::perms(0755));
  const ProcessResult show = Skinwright({"settings", "show", exe});
  EXPECT_EQ(show.exitCode, 1);
  const ProcessResult refused = Skinwright(set);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("resource bundle is damaged"), std::string::npos) << refused.err;
  // Without --force the tool must not touch a damaged bundle, because rewriting it would drop the
  // resources that may still be in there.
  EXPECT_EQ(platform::ReadWholeFile(exe), bytes);
  auto forced = set;
  forced.push_back("--force");
  ASSERT_EQ(Skinwright(forced).exitCode, 0);
  EXPECT_LT(Size(), once);  // the font went with the damaged bundle
  const auto image = platform::InspectExecutable(platform::ReadWholeFile(exe));
  ASSERT_TRUE(image);
  // The program part must end exactly where the original /bin/true does. Were the new bundle put
  // behind the damaged one, the old bytes would have been left in between or counted as part of
  // the program.
  EXPECT_EQ(image->imageEnd, std::filesystem::file_size("/bin/true"));
  EXPECT_EQ(RunProcess({exe.string()}).exitCode, 0);
}

TEST_F(SkinwrightTest, ShowWithoutSettingsFailsClearly) {
  const ProcessResult show = Skinwright({"settings", "show", exe});
  EXPECT_EQ(show.exitCode, 1);
  EXPECT_NE(show.err.find("has no settings"), std::string::npos) << show.err;
  // The error goes to the error stream alone, so a script reading the output gets nothing instead
  // of a half-filled listing.
  EXPECT_EQ(show.out, "");
}

TEST_F(SkinwrightTest, RefusesFilesThatAreNotExecutablesAndLeavesThemUnchanged) {
  const auto text = dir / "notes.txt";
  testing_support::WriteFile(text, "just some notes\n");
  // Commands that write and one that only reads, as both must recognise the wrong kind of file.
  // The text file also serves as the input of resource put, so the target is the one thing wrong
  // there.
  const std::vector<std::vector<std::string>> commands = {
      {"settings", "set", text, "--base-url", "http://h/", "--game-path", "g"},
      {"settings", "show", text},
      {"strings", "set", text, STRINGS_FILE},
      {"resource", "put", text, "rcdata", "1", text},
  };
  for (const auto& command : commands) {
    const ProcessResult result = Skinwright(command);
    EXPECT_EQ(result.exitCode, 1) << command[0];
    EXPECT_NE(result.err.find("is not an executable"), std::string::npos) << result.err;
    EXPECT_EQ(testing_support::ReadFile(text), "just some notes\n");
  }
  const ProcessResult missing = Skinwright({"settings", "show", dir / "missing"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("missing"), std::string::npos) << missing.err;
}

TEST_F(SkinwrightTest, UsageErrorsExitWithTwoAndHelpWithZero) {
  const std::vector<std::vector<std::string>> usage = {
      {},
      {"paint"},
      {"settings"},
      {"settings", "set", exe, "--game-path", "g"},
      {"settings", "set", exe, "--base-url", "http://h/"},
      {"settings", "set", exe, "--base-url", "http://h/", "--game-path", "g", "--colour", "red"},
      {"settings", "show"},
      {"resource", "get", exe, "rcdata"},
  };
  // These stop at the command line: nothing at all, an unknown command, a missing subcommand,
  // missing or unknown options, and missing operands. The launcher has no settings yet, which is
  // why giving just one of the address and the game path belongs here.
  for (const auto& args : usage) {
    const ProcessResult result = Skinwright(args);
    // The first entry is an empty vector, on which back() would be undefined, so it gets a text of
    // its own.
    EXPECT_EQ(result.exitCode, 2) << (args.empty() ? "no arguments" : args.back());
    EXPECT_NE(result.err, "");
  }
  for (const auto& args : std::vector<std::vector<std::string>>{{"--help"},
                                                                {"settings", "--help"},
                                                                {"settings", "set", "--help"},
                                                                {"strings", "show", "--help"},
                                                                {"resource", "put", "--help"}}) {
    const ProcessResult result = Skinwright(args);
    EXPECT_EQ(result.exitCode, 0) << args[0];
    EXPECT_NE(result.out.find("Usage"), std::string::npos) << result.out;
  }
  EXPECT_EQ(Size(), built);
}

TEST_F(SkinwrightTest, StringsAndResourcesRoundTrip) {
  ASSERT_EQ(Skinwright({"strings", "set", exe, STRINGS_FILE}).exitCode, 0);
  const ProcessResult show = Skinwright({"strings", "show", exe});
  ASSERT_EQ(show.exitCode, 0);
  // The blank before the closing quote is part of the entry and must survive; the quotes in the
  // listing are what makes it visible.
  EXPECT_NE(show.out.find("4 \"Downloading \"\n"), std::string::npos);
  EXPECT_NE(show.out.find("103 \"Não foi possível atualizar os arquivos\"\n"), std::string::npos);
  // What show prints, set reads back unchanged.
  testing_support::WriteFile(dir / "strings.txt", show.out);
  // Feeds the listing back in and compares the next listing with it, so quoting and non-ASCII
  // letters have to be written in just the form that strings set reads.
  ASSERT_EQ(Skinwright({"strings", "set", exe, dir / "strings.txt"}).exitCode, 0);
  EXPECT_EQ(Skinwright({"strings", "show", exe}).out, show.out);

  // The length is given because the text starts with a zero byte, at which a plain C string would
  // end. With 0xFF as well, the blob shows that resources are handled as bytes and not as text.
  testing_support::WriteFile(dir / "blob", std::string("\0\x01\xFF", 3));
  ASSERT_EQ(Skinwright({"resource", "put", exe, "rcdata", "7", dir / "blob"}).exitCode, 0);
  ASSERT_EQ(Skinwright({"resource", "get", exe, "rcdata", "7", dir / "out"}).exitCode, 0);
  EXPECT_EQ(testing_support::ReadFile(dir / "out"), std::string("\0\x01\xFF", 3));
  ASSERT_EQ(Skinwright({"resource", "remove", exe, "rcdata", "7"}).exitCode, 0);
  const ProcessResult gone = Skinwright({"resource", "get", exe, "rcdata", "7", dir / "out"});
  EXPECT_EQ(gone.exitCode, 1);
  EXPECT_NE(gone.err.find("has no resource rcdata 7"), std::string::npos) << gone.err;
  // "icons" is not a resource type the tool knows, so it is refused although the id and the file
  // are fine.
  EXPECT_EQ(Skinwright({"resource", "put", exe, "icons", "7", dir / "blob"}).exitCode, 1);
}

// Entry 0 of each language names the labels' font, which the window registers when it starts:
// a table naming a font or a face the launcher does not hold is refused, as font set refuses it.
TEST_F(SkinwrightTest, StringsSetRefusesAFontEntryTheLauncherCannotUse) {
  const std::string table = testing_support::ReadFile(STRINGS_FILE);
  // Returns the original table with one whole line exchanged, or removed when the replacement is
  // empty. The search includes the newlines on both sides, so "0 ..." can't match the end of "100
  // ...", and the + 1 leaves the newline before the line in place.
  const auto with = [&](const std::string& line, const std::string& replacement) {
    std::string text = table;
    const auto at = text.find("\n" + line + "\n");
    EXPECT_NE(at, std::string::npos) << line;
    text.replace(at + 1, line.size() + 1, replacement.empty() ? "" : replacement + "\n");
    return text;
  };
  // 64 letters x stored under the name "Notes" give a resource that exists but is no font. The
  // entry naming it must fail for that reason, apart from the case where the named resource is not
  // there.
  testing_support::WriteFile(dir / "blob", std::string(64, 'x'));
  ASSERT_EQ(Skinwright({"resource", "put", exe, "rcdata", "Notes", dir / "blob"}).exitCode, 0);
  const std::string file = (dir / "strings.txt").string();
  const std::string english = "0 \"Quattrocento|Quattrocento\"";
  const std::string portuguese = "100 \"Quattrocento|Quattrocento\"";
  const struct {
    std::string table;
    std::string message;
  } refused[] = {
      {with(english, "0 \"Trajan|Trajan Pro\""),
       "entry 0 of " + file +
           " (\"Trajan|Trajan Pro\") names the font resource \"Trajan\", which " + exe.string() +
           " does not hold (" + exe.string() +
           " holds \"Quattrocento|Quattrocento\"). Name a font it holds, or embed this one first "
           "with: skinwright resource put " +
           exe.string() + " rcdata Trajan FONT.otf; nothing was written"},
      {with(english, "0 \"Quattrocento|Trajan Pro\""),
       "names the face \"Trajan Pro\", but the font \"Quattrocento\" has the faces "
       "\"Quattrocento\" (Regular); nothing was written"},
      {with(english, "0 \"Quattrocento\""), "must name the labels' font as RESOURCE|FACE"},
      {with(english, "0 \"|Quattrocento\""), "must name the labels' font as RESOURCE|FACE"},
      {with(english, "0 \"Notes|Notes\""), "names the resource \"Notes\", which is no font file"},
      {with(portuguese, "100 \"Trajan|Trajan Pro\""),
       "entry 100 of " + file + " (\"Trajan|Trajan Pro\") names the font resource \"Trajan\""},
      {with(english, ""), "entry 0 of " + file + " is missing"},
  };
  const auto before = platform::ReadWholeFile(exe);
  for (const auto& c : refused) {
    SCOPED_TRACE(c.message);
    // The cases share one file name because the expected messages, built beforehand, contain its
    // path.
    testing_support::WriteFile(file, c.table);
    const ProcessResult result = Skinwright({"strings", "set", exe, file});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("nothing was written"), std::string::npos) << result.err;
    EXPECT_EQ(platform::ReadWholeFile(exe), before);
  }
  // Resource names and faces compare without regard to case, as the window finds them.
  testing_support::WriteFile(dir / "strings.txt", with(english, "0 \"quattrocento|QUATTROCENTO\""));
  const ProcessResult accepted = Skinwright({"strings", "set", exe, dir / "strings.txt"});
  EXPECT_EQ(accepted.exitCode, 0) << accepted.err;
}

TEST_F(SkinwrightTest, SettingsRefuseABaseAddressLaunchersCannotUse) {
  const auto before = platform::ReadWholeFile(exe);
  const struct {
    std::string address;
    std::string message;
  } refused[] = {
      {"", "the base address is empty"},
      {"updates.example.org/game/", "is not an http:// or https:// address"},
      {"ftp://updates.example.org/game/", "is not an http:// or https:// address"},
      {"https:///game/", "names no server after \"https://\""},
      {"https://updates.example.org/game", "does not end with \"/\""},
      {"https://updates.example.org/my game/", "write a blank as %20"},
      {"https://updates.example.org/?game=", "\"?\""},
      {"https://updates.example.org\\game\\", "\"\\\""},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.address);
    // Both needed options are given each time, so that the address is what gets refused, with exit
    // code 1, and not the command line, with 2.
    const ProcessResult result =
        Skinwright({"settings", "set", exe, "--base-url", c.address, "--game-path", "bin\\game"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("left unchanged"), std::string::npos) << result.err;
    EXPECT_EQ(platform::ReadWholeFile(exe), before);
  }
  const ProcessResult slashless =
      Skinwright({"settings", "set", exe, "--base-url", "https://h/game", "--game-path", "g"});
  EXPECT_NE(slashless.err.find("write https://h/game/"), std::string::npos) << slashless.err;
  // The scheme may be in capitals, a port is allowed, and a blank is accepted in the escaped form
  // that the refusal above recommends.
  for (const std::string accepted : {"HTTP://127.0.0.1:8080/", "https://h/game%20files/"}) {
    EXPECT_EQ(
        Skinwright({"settings", "set", exe, "--base-url", accepted, "--game-path", "g"}).exitCode,
        0)
        << accepted;
  }
}

TEST_F(SkinwrightTest, WritingCommandsRefuseAnExecutableWithoutABundleUnlessForced) {
  const auto plain = dir / "plain";
  std::filesystem::copy_file("/bin/true", plain);
  testing_support::WriteFile(dir / "blob", "bytes");
  const auto png = [&](const std::string& name, std::uint32_t width, std::uint32_t height) {
    // Four bytes per pixel, all 200. The product is computed as size_t, so it is not limited to 32
    // bits.
    const auto bytes = skin::EncodePng(
        {width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 200)});
    testing_support::WriteFile(dir / name, std::string(bytes.begin(), bytes.end()));
    return (dir / name).string();
  };
  const std::string p = plain.string();
  // The list runs twice, and its order matters for the second run, when the commands succeed: the
  // font must be stored before the strings that name it, and resource 7 must be put before it can
  // be removed.
  const std::vector<std::vector<std::string>> commands = {
      {"settings", "set", p, "--base-url", "http://h/", "--game-path", "g"},
      {"resource", "put", p, "rcdata", "Quattrocento", FONT_FILE},  // the strings name it
      {"strings", "set", p, STRINGS_FILE},
      {"resource", "put", p, "rcdata", "7", dir / "blob"},
      {"resource", "remove", p, "rcdata", "7"},
      {"pack", "set", p, "-1=" + png("background.png", 800, 600)},
      {"form", "set", p, "CloseBtn.up=" + png("close.png", 38, 24)},
      {"font", "set", p, FONT_FILE, "--face", "Quattrocento"},
      {"brand", "set", p, "--name", "Orvane"},
      {"icon", "set", p, png("icon.png", 256, 256)},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0] + " " + command[1]);
    const ProcessResult result = Skinwright(command);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("has no resource bundle, so it is not a launcher"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("--force"), std::string::npos) << result.err;
    // Checked after each command against the file it was copied from, so a command that added a
    // bundle before refusing would be caught at once.
    EXPECT_EQ(testing_support::ReadFile(plain), testing_support::ReadFile("/bin/true"));
  }
  // Forcing the first command is enough: it gives the file its bundle, and the whole list then
  // passes without --force, the first command included.
  auto forced = commands[0];
  forced.push_back("--force");
  ASSERT_EQ(Skinwright(forced).exitCode, 0);
  // From then on it carries a bundle, and every command writes into it.
  for (const auto& command : commands) {
    EXPECT_EQ(Skinwright(command).exitCode, 0) << command[0] << " " << command[1];
  }
  EXPECT_EQ(RunProcess({p}).exitCode, 0);
}

}  // namespace
