// launcher-publish on real folders, its list read back with the launcher's own parser.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <regex>

#include "FilesXml.h"
#include "LauncherImage.h"
#include "Publish.h"
#include "engine/formats/Md5.h"
#include "engine/formats/SettingsRecord.h"
#include "engine/formats/Text.h"
#include "engine/formats/UpdateList.h"
#include "platform/Files.h"
#include "platform/ResourceBundle.h"
#include "support/Bzip2.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RandomBytes;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::TempDir;
using testing_support::WriteFile;

struct ReadBack {
  engine::UpdateList list;
  std::vector<engine::File> files;
};

// Reads the published list as a launcher would. A path reported in tooLong counts as a failure,
// and a list that cannot be parsed gives an empty ReadBack. Some callers use it for these checks
// alone and drop the result.
ReadBack ReadList(const fs::path& out) {
  ReadBack back;
  std::vector<std::u16string> tooLong;
  engine::ListResult read = engine::ParseUpdateList(ReadFile(out / "files.xml"), &tooLong);
  EXPECT_TRUE(read.HasValue());
  EXPECT_TRUE(tooLong.empty());
  if (read) {
    back.list = read->list;
    back.files = std::move(read->files);
  }
  return back;
}

// Turns a listed path into a name on disk: bin\x64\game becomes bin/x64/game in UTF-8. This is
// unambiguous because the publisher refuses file names that contain a backslash themselves.
std::string ToDisk(const std::u16string& listed) {
  std::string path = engine::Utf16ToUtf8(listed);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// Identity of a file on disk: rewriting it (even with equal bytes) changes it.
std::pair<ino_t, std::int64_t> Identity(const fs::path& file) {
  // The inode tells of a replaced file and the modification time of one written in place, so an
  // equal pair means that the stream was left alone.
  struct stat info {};
  EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
  return {info.st_ino, info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
}

// Without settings this still gives a launcher image, one that the tests use for the case of a
// launcher with none.
std::string LauncherWith(const std::optional<engine::SettingsRecord>& settings) {
  return LauncherImage(settings);
}

engine::SettingsRecord Settings(std::u16string baseUrl, std::u16string gamePath) {
  return LauncherSettings(std::move(baseUrl), std::move(gamePath));
}

TEST(Publish, ListDescribesEveryFileAndEveryStreamDecodesToIt) {
  TempDir dir;
  const fs::path client = dir / "client";
  fs::create_directories(client / "bin" / "x64");
  fs::create_directories(client / "Dados do Jogo" / "ação");
  fs::create_directories(client / "config");
  // This map is the reference for the whole test: it is written to disk, published, and compared
  // with each entry and each decoded stream. The names and contents cover an empty file, a folder
  // outside ASCII, spaces, and characters that XML must escape.
  std::map<std::string, std::string> contents = {
      {"launcher", LauncherWith(Settings(u"https://h/game/", u"bin\\x64\\game"))},
      {"bin/x64/game", RandomBytes(11 * 1024 * 1024, 2)},  // over 10 MiB compressed
      {"bin/readme.txt", "play fair\n"},
      {"Dados do Jogo/ação/mapa 1.dat", std::string(100000, 'm')},
      {"config/player.ini", "volume=3\n"},
      {"empty", ""},
      {"a & <b>.txt", "xml special characters"},
  };
  for (const auto& [name, bytes] : contents) {
    WriteFile(client / name, bytes);
  }
  // The lock file is not in the map, so the count of published files below would be one too high
  // if it were listed.
  WriteFile(client / ".launcher.lock", "");  // a launcher ran here: not published
  publish::PublishOptions options;
  options.clientDir = client;
  options.outDir = dir / "out";
  options.self = "launcher";
  options.critical = {"bin/*"};
  // A pattern without a star names one file.
  options.once = {"config/*.ini", "empty"};
  const auto summary = publish::Publish(options);
  EXPECT_EQ(summary.files, contents.size());
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(summary.warnings.empty()) << summary.warnings.front();

  const ReadBack back = ReadList(dir / "out");
  EXPECT_GT(back.list.timestamp, 0u);
  // The limit itself is not a valid timestamp; every one has to lie below it.
  EXPECT_LT(back.list.timestamp, publish::kTimestampLimit);
  ASSERT_TRUE(back.list.self);
  EXPECT_EQ(back.list.self->path, u"launcher");
  EXPECT_EQ(back.list.self->hash, testing_support::Md5Hex(contents["launcher"]));
  // The size in an entry is that of the compressed stream, not of the client file.
  EXPECT_EQ(back.list.self->size,
            static_cast<std::int64_t>(fs::file_size(dir / "out/launcher.bz2")));

  // The launcher stands in the self entry only, so seven published files leave six here.
  ASSERT_EQ(back.files.size(), contents.size() - 1);
  std::vector<std::u16string> paths;
  for (const auto& file : back.files) {
    const std::string name = ToDisk(file.path);
    SCOPED_TRACE(name);
    // Looking up an unknown name in the map would add it with empty contents, so the name has to
    // be known before the checks below use it.
    ASSERT_TRUE(contents.contains(name));
    paths.push_back(file.path);
    const std::string compressed = ReadFile(dir / "out" / (name + ".bz2"));
    EXPECT_EQ(file.size, static_cast<std::int64_t>(compressed.size()));
    EXPECT_EQ(testing_support::Bunzip2(compressed), contents[name]);
    // The digest is kept as bytes for files but as hex text for the self entry, which is why only
    // this side is converted.
    EXPECT_EQ(engine::HexDigest(file.hash), testing_support::Md5Hex(contents[name]));
    EXPECT_EQ(file.critical, name.starts_with("bin/"));
    EXPECT_EQ(file.once, name == "config/player.ini" || name == "empty");
  }
  // The order is that of the UTF-16 paths as listed, compared unit by unit. Sorting alone would
  // let a repeated path pass, so the next check counts one of them.
  EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end()));
  EXPECT_EQ(std::count(paths.begin(), paths.end(), u"bin\\x64\\game"), 1);
  // 10485760 is 10 MiB. Random bytes hardly compress, so the 11 MiB file stays above it; this
  // check makes sure that the test really covers a stream of that size.
  EXPECT_GT(fs::file_size(dir / "out/bin/x64/game.bz2"), 10485760u);
  EXPECT_TRUE(fs::exists(dir / "out/download.php"));
}

// Starts from a finished first publish of three files. Each test changes one thing, publishes
// again with the same options or through the program, and compares the result with what the first
// publish left.
class RepublishTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(client / "data" / "old");
    WriteFile(client / "a.dat", "alpha");
    WriteFile(client / "b.dat", RandomBytes(50000, 7));
    WriteFile(client / "data/old/c.dat", "charlie");
    options.clientDir = client;
    options.outDir = out;
    // The summary is kept because its timestamp is the baseline for the tests that check whether a
    // republish moved it.
    first = publish::Publish(options);
  }
  // The two paths below are built from this member, so it has to be initialised before them.
  TempDir dir;
  fs::path client = dir / "client";
  fs::path out = dir / "out";
  publish::PublishOptions options;
  publish::PublishSummary first;
};

TEST_F(RepublishTest, UnchangedTreeKeepsTimestampAndStreams) {
  const auto before = Identity(out / "b.dat.bz2");
  const auto summary = publish::Publish(options);
  EXPECT_EQ(summary.timestamp, first.timestamp);
  EXPECT_FALSE(summary.timestampChanged);
  // All three streams are taken over without being written again, which the unchanged identity
  // below confirms for one of them.
  EXPECT_EQ(summary.reused, 3u);
  EXPECT_EQ(Identity(out / "b.dat.bz2"), before);
}

TEST_F(RepublishTest, ChangedFileGetsANewerTimestampAndOnlyItsStreamRewritten) {
  // Taken before the publish. Afterwards the two untouched files must still have the very same
  // streams on disk.
  const auto a = Identity(out / "a.dat.bz2");
  const auto c = Identity(out / "data/old/c.dat.bz2");
  WriteFile(client / "b.dat", "bravo, changed");
  const auto summary = publish::Publish(options);
  // Being different is not enough here: the new timestamp must also count as newer by the
  // launcher's own comparison.
  EXPECT_TRUE(engine::IsNewerTimestamp(summary.timestamp, first.timestamp));
  EXPECT_EQ(summary.reused, 2u);
  EXPECT_EQ(Identity(out / "a.dat.bz2"), a);
  EXPECT_EQ(Identity(out / "data/old/c.dat.bz2"), c);
  EXPECT_EQ(testing_support::Bunzip2(ReadFile(out / "b.dat.bz2")), "bravo, changed");
  const ReadBack back = ReadList(out);
  EXPECT_EQ(back.list.timestamp, summary.timestamp);
}

TEST_F(RepublishTest, ChangedFlagsAloneMoveTheTimestamp) {
  // No file changes, only a flag in the list. Launchers have to learn of that too, so the
  // timestamp moves while all three streams are reused.
  options.critical = {"a.dat"};
  const auto summary = publish::Publish(options);
  EXPECT_NE(summary.timestamp, first.timestamp);
  EXPECT_EQ(summary.reused, 3u);
}

TEST_F(RepublishTest, RemovedFileLosesItsStreamAndEmptyFolders) {
  fs::remove(client / "data/old/c.dat");
  // This file has the suffix of a stream but was not published. It must survive, so the clean-up
  // cannot simply delete every .bz2 without a client file.
  WriteFile(out / "operator-notes.bz2", "not ours");
  const auto summary = publish::Publish(options);
  EXPECT_EQ(summary.removed, 1u);
  // c.dat was the only file below data, so both data/old and data itself become empty and go.
  EXPECT_FALSE(fs::exists(out / "data"));
  EXPECT_TRUE(fs::exists(out / "operator-notes.bz2"));
  EXPECT_NE(summary.timestamp, first.timestamp);
}

TEST_F(RepublishTest, ExplicitTimestampIsUsed) {
  // The given value wins although the files have not changed, a case in which the old timestamp
  // would otherwise be kept. It is written as 16 upper-case hex digits with leading zeros: 255
  // becomes 00000000000000FF.
  options.timestamp = 0x00000000000000FF;
  publish::Publish(options);
  EXPECT_EQ(ReadList(out).list.timestamp, 255u);
  EXPECT_NE(ReadFile(out / "files.xml").find("timestamp=\"00000000000000FF\""), std::string::npos);
}

TEST_F(RepublishTest, BadInputFailsClearlyAndKeepsThePreviousList) {
  // The list from the first publish. Every failing run below has to leave it byte for byte as it
  // is.
  const std::string list = ReadFile(out / "files.xml");
  // This folder lies beside the client folder, so a link to it leads out of what may be published.
  fs::create_directories(dir / "outside");
  WriteFile(dir / "outside/secret", "secret");
  // Each case either puts one bad entry into the client folder or passes one bad option. The
  // message is the part of the error output that lets the operator find the cause.
  const struct {
    const char* what;
    std::function<void()> prepare;
    std::vector<std::string> extra;
    std::string message;
  } cases[] = {
      {"semicolon", [&] { WriteFile(client / "a;b.dat", "x"); }, {}, "a;b.dat"},
      {"backslash", [&] { WriteFile(client / "a\\b.dat", "x"); }, {}, "a\\b.dat"},
      {"not UTF-8", [&] { WriteFile(client / "caf\xE9.dat", "x"); }, {}, "not valid UTF-8"},
      {"control character", [&] { WriteFile(client / "tab\there", "x"); }, {}, "control"},
      {"link outside",
       [&] { fs::create_symlink(dir / "outside/secret", client / "leak"); },
       {},
       "points outside"},
      {"self names no file", [] {}, {"--self", "launcher"}, "--self launcher names no file"},
      {"self in a folder", [] {}, {"--self", "data/old/c.dat"}, "not in a subfolder"},
      {"signing key missing", [] {}, {"--sign-key", (dir / "none.pem").string()}, "none.pem"},
      {"signing key of another kind",
       [&] { WriteFile(dir / "public.pem", "-----BEGIN PUBLIC KEY-----\n"); },
       {"--sign-key", (dir / "public.pem").string()},
       "public.pem"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder is rebuilt for each case, so that a bad file from the case before cannot cause
    // the failure. The link is removed as a link; its target outside stays.
    fs::remove_all(client);
    fs::create_directories(client);
    WriteFile(client / "a.dat", "alpha");
    c.prepare();
    std::vector<std::string> args = {LAUNCHER_PUBLISH_EXE, client.string(), out.string()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    // The program itself is run here and not publish::Publish, because the exit code and the error
    // text are what is tested.
    const auto result = RunProcess(args);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(ReadFile(out / "files.xml"), list);
  }
  const auto missing = RunProcess({LAUNCHER_PUBLISH_EXE, (dir / "nowhere").string(), out.string()});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("nowhere"), std::string::npos);
  // An output folder inside the client folder is refused, as its streams would become client files
  // for the next publish. The client holds only a.dat at this point, so the nesting is the one
  // thing wrong.
  const auto nested = RunProcess({LAUNCHER_PUBLISH_EXE, client.string(), (client / "o").string()});
  EXPECT_EQ(nested.exitCode, 1);
  EXPECT_EQ(ReadFile(out / "files.xml"), list);
}

TEST_F(RepublishTest, EveryUnpublishableFileIsNamedInOneRun) {
  const std::string list = ReadFile(out / "files.xml");
  fs::create_directories(dir / "outside");
  WriteFile(dir / "outside/secret", "secret");
  // Four different problems at once, one of them in a subfolder. The run must collect them all
  // instead of stopping at the first, so that the operator can mend them in one go.
  WriteFile(client / "a;b.dat", "x");
  WriteFile(client / "data/c\\d.dat", "x");
  WriteFile(client / "tab\there", "x");
  fs::create_symlink(dir / "outside/secret", client / "leak");
  const auto result = RunProcess({LAUNCHER_PUBLISH_EXE, client.string(), out.string()});
  EXPECT_EQ(result.exitCode, 1);
  // The count is that of the bad files alone; the three good ones from SetUp are not in it. The
  // folder is named by its resolved path.
  EXPECT_NE(
      result.err.find("4 files of " + fs::canonical(client).string() + " cannot be published:"),
      std::string::npos)
      << result.err;
  for (const char* name : {"a;b.dat", "data/c\\d.dat", "tab\there", "leak"}) {
    EXPECT_NE(result.err.find(name), std::string::npos) << name << " in " << result.err;
  }
  EXPECT_EQ(ReadFile(out / "files.xml"), list);
}

// The list says of every file, the launcher's own included, how many bytes it has once decoded.
TEST(Publish, EveryEntryCarriesTheSizeOfItsClientFile) {
  TempDir dir;
  const fs::path client = dir / "client";
  const std::map<std::string, std::string> contents = {
      {"launcher", LauncherWith(Settings(u"https://h/game/", u"bin\\game"))},
      {"bin/game", RandomBytes(300000, 4)},
      {"data/text.txt", std::string(200000, 't')},
      {"empty", ""},
  };
  for (const auto& [name, bytes] : contents) {
    // For a name without a folder the parent is the client folder itself, which the first such
    // call creates.
    fs::create_directories((client / name).parent_path());
    WriteFile(client / name, bytes);
  }
  publish::PublishOptions options;
  options.clientDir = client;
  options.outDir = dir / "out";
  options.self = "launcher";
  publish::Publish(options);

  const std::string list = ReadFile(dir / "out/files.xml");
  // The raw text is matched, not the parsed list, so the order and spelling of the attributes are
  // checked as well. The groups are the element, the path, the stream's size and the decoded size.
  // The delimiter re is needed because the pattern contains a parenthesis followed by a quote,
  // which would end a plain raw string.
  const std::regex entry(
      R"re(<(self|file|critical) path="([^"]*)" hash="[0-9a-f]{32}" size="([0-9]+)" )re"
      R"re(decoded-size="([0-9]+)")re");
  std::map<std::string, std::string> decodedSizes;
  for (auto it = std::sregex_iterator(list.begin(), list.end(), entry);
       it != std::sregex_iterator(); ++it) {
    const std::string name = ToDisk(engine::Utf8ToUtf16((*it)[2].str()));
    // The self element belongs to the launcher and to no other file.
    EXPECT_EQ((*it)[1] == "self", name == "launcher") << name;
    EXPECT_EQ(std::stoll((*it)[3].str()),
              static_cast<std::int64_t>(fs::file_size(dir / "out" / (name + ".bz2"))))
        << name;
    // For the file of 200000 equal letters the stream is far smaller than the contents, so swapped
    // sizes would be noticed. The empty file must give 0.
    decodedSizes[name] = (*it)[4].str();
  }
  // An entry that does not fit the pattern is passed over by the iterator, so a missing or
  // misspelt attribute shows up here as a lower count.
  ASSERT_EQ(decodedSizes.size(), contents.size()) << list;
  for (const auto& [name, bytes] : contents) {
    EXPECT_EQ(decodedSizes[name], std::to_string(bytes.size())) << name;
  }
  ReadList(dir / "out");  // still a list that launchers read
}

// A list of an earlier publish names no decoded sizes. Publishing the same client again adds
// them: the list is written once more, and keeps its timestamp, since no file changed.
TEST_F(RepublishTest, AnEarlierListGainsTheDecodedSizesAndKeepsItsTimestamp) {
  const std::string current = ReadFile(out / "files.xml");
  // The earlier form is made by cutting the attribute out of the current list, so the two differ
  // in nothing else.
  const std::string earlier =
      std::regex_replace(current, std::regex(R"( decoded-size="[0-9]+")"), "");
  // If the pattern matched nothing, the rest of the test would only repeat an unchanged publish.
  ASSERT_NE(earlier, current);
  WriteFile(out / "files.xml", earlier);
  const auto b = Identity(out / "b.dat.bz2");

  const auto upgraded = publish::Publish(options);
  EXPECT_TRUE(upgraded.listChanged);
  EXPECT_FALSE(upgraded.timestampChanged);
  EXPECT_EQ(upgraded.timestamp, first.timestamp);
  EXPECT_EQ(upgraded.reused, 3u);
  EXPECT_EQ(Identity(out / "b.dat.bz2"), b);
  // The upgrade gives back exactly the list that was there before the attribute was cut out,
  // timestamp included.
  EXPECT_EQ(ReadFile(out / "files.xml"), current);

  // A further publish finds nothing left to add, so the upgrade happens once and not on every run.
  const auto again = publish::Publish(options);
  EXPECT_FALSE(again.listChanged);
  EXPECT_EQ(again.timestamp, first.timestamp);
}

// A client folder that is not there: the message names it, and speaks of a previous list only
// where there is one.
TEST_F(RepublishTest, AMissingClientFolderIsNamedAndNothingIsCreated) {
  const struct {
    fs::path out;
    bool listThere;
  } cases[] = {{out, true}, {dir / "new-out", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    const auto result =
        RunProcess({LAUNCHER_PUBLISH_EXE, (dir / "nowhere").string(), c.out.string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("client folder " + (dir / "nowhere").string() + " does not exist"),
              std::string::npos)
        << result.err;
    // Both directions are tested: the remark about a list left in place must appear for the first
    // folder and be absent for the second.
    EXPECT_EQ(result.err.find("left in place") != std::string::npos, c.listThere) << result.err;
    // The second output folder did not exist, and a failed run must not leave an empty one behind.
    EXPECT_EQ(fs::exists(c.out), c.listThere);
  }
}

TEST_F(RepublishTest, UnreadableFileIsNamed) {
  // Permission bits do not stop root, so the file would be readable and the publish would succeed.
  if (::geteuid() == 0) {
    GTEST_SKIP() << "root reads every file";
  }
  WriteFile(client / "locked.dat", "x");
  fs::permissions(client / "locked.dat", fs::perms::none);
  const std::string list = ReadFile(out / "files.xml");
  const auto result = RunProcess({LAUNCHER_PUBLISH_EXE, client.string(), out.string()});
  // One unreadable file fails the whole run. Leaving it out would publish a list without it, as if
  // it had been removed from the client.
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("locked.dat"), std::string::npos) << result.err;
  EXPECT_EQ(ReadFile(out / "files.xml"), list);
}

TEST_F(RepublishTest, PatternsThatMatchNoFileAreReported) {
  // The first pattern reaches data/old/c.dat across the folder and gives no warning. The second is
  // the same folder written with backslashes, matches nothing, and gets the corrected pattern in
  // its message.
  options.critical = {"data/*", "data\\old\\*"};
  options.once = {"*.ini"};
  const auto summary = publish::Publish(options);
  // The whole vector is compared, so no other warning may appear, and those for critical come
  // before those for once.
  EXPECT_EQ(summary.warnings,
            (std::vector<std::string>{"--critical 'data\\old\\*' matches no file; patterns "
                                      "separate folders with \"/\": --critical 'data/old/*'",
                                      "--once '*.ini' matches no file"}));
  // Through the program the same warning goes to the error output with the tool's name in front,
  // and the publish still succeeds. The pattern *.dat matches files and is not mentioned.
  const auto result = RunProcess(
      {LAUNCHER_PUBLISH_EXE, client.string(), out.string(), "--once", "*.ini", "--once", "*.dat"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "launcher-publish: warning: --once '*.ini' matches no file\n");
}

TEST(PublishChecks, TheSelfLaunchersSettingsAreChecked) {
  // Returns an optional so that the cases can stand in one table with the launcher that has no
  // settings at all.
  const auto settings = [](std::u16string base, std::u16string game) {
    return std::optional(Settings(std::move(base), std::move(game)));
  };
  const struct {
    const char* what;
    std::optional<engine::SettingsRecord> settings;
    std::string warning;  // empty: none
  } cases[] = {
      {"usable", settings(u"https://h/game/", u"bin\\game"), ""},
      {"game path with /", settings(u"https://h/game/", u"bin/game"), ""},
      {"no settings", std::nullopt,
       "--self launcher has no settings: players' launchers would replace themselves with "
       "it and then stop with \"No settings\""},
      {"empty base address", settings(u"", u"bin\\game"),
       "--self launcher has an empty base address"},
      {"base address without /", settings(u"https://h/game", u"bin\\game"),
       "does not end with \"/\""},
      {"game missing", settings(u"https://h/game/", u"bin\\client.exe"),
       "--self launcher: the game path \"bin\\client.exe\" names no file in CLIENT_DIR"},
      {"game outside", settings(u"https://h/game/", u"..\\game"), "names no file in CLIENT_DIR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh folder for each case, so every publish is a first one and no earlier list can
    // influence the warnings.
    TempDir dir;
    fs::create_directories(dir / "client/bin");
    WriteFile(dir / "client/bin/game", "game");
    WriteFile(dir / "client/launcher", LauncherWith(c.settings));
    publish::PublishOptions options;
    options.clientDir = dir / "client";
    options.outDir = dir / "out";
    options.self = "launcher";
    const auto summary = publish::Publish(options);
    // The empty text needs its own branch: a search for it succeeds in any string and would prove
    // nothing.
    if (c.warning.empty()) {
      EXPECT_TRUE(summary.warnings.empty()) << summary.warnings.front();
    } else {
      // Exactly one warning: a launcher without settings, for example, is not also reported for
      // its missing address and game path.
      ASSERT_EQ(summary.warnings.size(), 1u);
      EXPECT_NE(summary.warnings[0].find(c.warning), std::string::npos) << summary.warnings[0];
    }
  }
}

TEST(PublishChecks, SelfMessagesSayWhatIsWrong) {
  TempDir dir;
  const fs::path client = dir / "client";
  fs::create_directories(client / "bin");
  WriteFile(client / "bin/game", "game");
  WriteFile(client / "readme.txt", "read me");
  // This launcher has no settings. That is only worth a warning, so the last run of this test
  // still succeeds with it.
  WriteFile(client / "orvane", LauncherWith(std::nullopt));
  fs::permissions(client / "orvane", fs::perms::owner_all);
  const struct {
    std::string self;
    std::string message;
  } cases[] = {
      {(client / "orvane").string(),
       "takes the launcher's name inside CLIENT_DIR, not a path; write --self orvane"},
      {"bin/game", "is in a subfolder of CLIENT_DIR"},
      {"bin", "--self bin is a folder in"},
      {"readme.txt", "--self readme.txt is not a program (an ELF or PE executable)"},
      {"launcher", "--self launcher names no file in " + fs::canonical(client).string() +
                       "; the programs at its top are: orvane"},
  };
  // Each bad name must be refused before a list is written. The output folder stays without one
  // through all the cases, so the list found at the end comes from the last run.
  for (const auto& c : cases) {
    const auto result = RunProcess(
        {LAUNCHER_PUBLISH_EXE, client.string(), (dir / "out").string(), "--self", c.self});
    EXPECT_EQ(result.exitCode, 1) << c.self;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(dir / "out/files.xml"));
  }
  // A leading ./ still names a file at the top of the client folder and is accepted, unlike the
  // full path in the first case.
  const auto named = RunProcess(
      {LAUNCHER_PUBLISH_EXE, client.string(), (dir / "out").string(), "--self", "./orvane"});
  EXPECT_EQ(named.exitCode, 0) << named.err;
  EXPECT_NE(ReadFile(dir / "out/files.xml").find("orvane"), std::string::npos);
}

TEST(PublishCommand, UsageErrorsExitWithTwo) {
  TempDir dir;
  // Exit code 2 stands for a command line that cannot be understood, 1 for one that is understood
  // but refused. The long timestamp has 17 digits, one more than the 16 that the list's format
  // holds.
  const std::vector<std::vector<std::string>> usage = {
      {},
      {"only-one"},
      {"a", "b", "--timestamp", "xyz"},
      {"a", "b", "--timestamp", "12345678901234567"},
      {"a", "b", "--colour"},
      {"a", "b", "--expires", "0"},
      {"a", "b", "--expires", "soon"},
      {"keygen"},
  };
  // The arguments are copied because the program's path is put in front. That also gives the empty
  // case a last element to print on failure.
  for (auto args : usage) {
    args.insert(args.begin(), LAUNCHER_PUBLISH_EXE);
    EXPECT_EQ(RunProcess(args).exitCode, 2) << args.back();
  }
  const auto help = RunProcess({LAUNCHER_PUBLISH_EXE, "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--critical"), std::string::npos);
  fs::create_directories(dir / "c");
  // This timestamp has 16 valid hex digits, so the command line is accepted. The value is then
  // refused as too high, which gives 1 and not 2.
  const auto high = RunProcess({LAUNCHER_PUBLISH_EXE, (dir / "c").string(), (dir / "o").string(),
                                "--timestamp", "7FF0000000000000"});
  EXPECT_EQ(high.exitCode, 1);
  EXPECT_NE(high.err.find("timestamp must be below"), std::string::npos) << high.err;
}

}  // namespace
