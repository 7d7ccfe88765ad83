// launcher-publish on real folders, its list read back with the launcher's own parser.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FilesXml.h"
#include "Publish.h"
#include "engine/Md5.h"
#include "engine/Text.h"
#include "engine/UpdateList.h"
#include "support/Bzip2.h"
#include "support/RecordingDialogs.h"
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

ReadBack ReadList(const fs::path& out) {
  testing_support::RecordingDialogs dialogs;
  ReadBack back;
  engine::ListResult read = engine::ParseUpdateList(ReadFile(out / "files.xml"));
  EXPECT_TRUE(read.HasValue());
  EXPECT_TRUE(dialogs.Boxes().empty());
  if (read) {
    back.list = read->list;
    back.files = std::move(read->files);
  }
  return back;
}

std::string ToDisk(const std::u16string& listed) {
  std::string path = engine::Utf16ToUtf8(listed);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// Identity of a file on disk: rewriting it (even with equal bytes) changes it.
std::pair<ino_t, std::int64_t> Identity(const fs::path& file) {
  struct stat info {};
  EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
  return {info.st_ino, info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
}

TEST(Publish, ListDescribesEveryFileAndEveryStreamDecodesToIt) {
  TempDir dir;
  const fs::path client = dir / "client";
  fs::create_directories(client / "bin" / "x64");
  fs::create_directories(client / "Dados do Jogo" / "ação");
  fs::create_directories(client / "config");
  std::map<std::string, std::string> contents = {
      {"launcher", RandomBytes(2000, 1)},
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
  WriteFile(client / ".launcher.lock", "");  // a launcher ran here: not published
  publish::PublishOptions options;
  options.clientDir = client;
  options.outDir = dir / "out";
  options.self = "launcher";
  options.critical = {"bin/*"};
  options.once = {"config/*.ini", "empty"};
  const auto summary = publish::Publish(options);
  EXPECT_EQ(summary.files, contents.size());

  const ReadBack back = ReadList(dir / "out");
  EXPECT_GT(back.list.timestamp, 0u);
  EXPECT_LT(back.list.timestamp, publish::kTimestampLimit);
  ASSERT_TRUE(back.list.self);
  EXPECT_EQ(back.list.self->path, u"launcher");
  EXPECT_EQ(back.list.self->hash, testing_support::Md5Hex(contents["launcher"]));
  EXPECT_EQ(back.list.self->size,
            static_cast<std::int64_t>(fs::file_size(dir / "out/launcher.bz2")));

  ASSERT_EQ(back.files.size(), contents.size() - 1);
  std::vector<std::u16string> paths;
  for (const auto& file : back.files) {
    const std::string name = ToDisk(file.path);
    SCOPED_TRACE(name);
    ASSERT_TRUE(contents.contains(name));
    paths.push_back(file.path);
    const std::string compressed = ReadFile(dir / "out" / (name + ".bz2"));
    EXPECT_EQ(file.size, static_cast<std::int64_t>(compressed.size()));
    EXPECT_EQ(testing_support::Bunzip2(compressed), contents[name]);
    EXPECT_EQ(engine::HexDigest(file.hash), testing_support::Md5Hex(contents[name]));
    EXPECT_EQ(file.critical, name.starts_with("bin/"));
    EXPECT_EQ(file.once, name == "config/player.ini" || name == "empty");
  }
  EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end()));
  EXPECT_EQ(std::count(paths.begin(), paths.end(), u"bin\\x64\\game"), 1);
  EXPECT_GT(fs::file_size(dir / "out/bin/x64/game.bz2"), 10485760u);
  EXPECT_TRUE(fs::exists(dir / "out/download.php"));
}

class RepublishTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(client / "data" / "old");
    WriteFile(client / "a.dat", "alpha");
    WriteFile(client / "b.dat", RandomBytes(50000, 7));
    WriteFile(client / "data/old/c.dat", "charlie");
    options.clientDir = client;
    options.outDir = out;
    first = publish::Publish(options);
  }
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
  EXPECT_EQ(summary.reused, 3u);
  EXPECT_EQ(Identity(out / "b.dat.bz2"), before);
}

TEST_F(RepublishTest, ChangedFileGetsANewerTimestampAndOnlyItsStreamRewritten) {
  const auto a = Identity(out / "a.dat.bz2");
  const auto c = Identity(out / "data/old/c.dat.bz2");
  WriteFile(client / "b.dat", "bravo, changed");
  const auto summary = publish::Publish(options);
  EXPECT_TRUE(engine::IsNewerTimestamp(summary.timestamp, first.timestamp));
  EXPECT_EQ(summary.reused, 2u);
  EXPECT_EQ(Identity(out / "a.dat.bz2"), a);
  EXPECT_EQ(Identity(out / "data/old/c.dat.bz2"), c);
  EXPECT_EQ(testing_support::Bunzip2(ReadFile(out / "b.dat.bz2")), "bravo, changed");
  const ReadBack back = ReadList(out);
  EXPECT_EQ(back.list.timestamp, summary.timestamp);
}

TEST_F(RepublishTest, ChangedFlagsAloneMoveTheTimestamp) {
  options.critical = {"a.dat"};
  const auto summary = publish::Publish(options);
  EXPECT_NE(summary.timestamp, first.timestamp);
  EXPECT_EQ(summary.reused, 3u);
}

TEST_F(RepublishTest, RemovedFileLosesItsStreamAndEmptyFolders) {
  fs::remove(client / "data/old/c.dat");
  WriteFile(out / "operator-notes.bz2", "not ours");
  const auto summary = publish::Publish(options);
  EXPECT_EQ(summary.removed, 1u);
  EXPECT_FALSE(fs::exists(out / "data"));
  EXPECT_TRUE(fs::exists(out / "operator-notes.bz2"));
  EXPECT_NE(summary.timestamp, first.timestamp);
}

TEST_F(RepublishTest, ExplicitTimestampIsUsed) {
  options.timestamp = 0x00000000000000FF;
  publish::Publish(options);
  EXPECT_EQ(ReadList(out).list.timestamp, 255u);
  EXPECT_NE(ReadFile(out / "files.xml").find("timestamp=\"00000000000000FF\""), std::string::npos);
}

TEST_F(RepublishTest, BadInputFailsClearlyAndKeepsThePreviousList) {
  const std::string list = ReadFile(out / "files.xml");
  fs::create_directories(dir / "outside");
  WriteFile(dir / "outside/secret", "secret");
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(client);
    fs::create_directories(client);
    WriteFile(client / "a.dat", "alpha");
    c.prepare();
    std::vector<std::string> args = {LAUNCHER_PUBLISH_EXE, client.string(), out.string()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const auto result = RunProcess(args);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(ReadFile(out / "files.xml"), list);
  }
  const auto missing = RunProcess({LAUNCHER_PUBLISH_EXE, (dir / "nowhere").string(), out.string()});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("nowhere"), std::string::npos);
  const auto nested = RunProcess({LAUNCHER_PUBLISH_EXE, client.string(), (client / "o").string()});
  EXPECT_EQ(nested.exitCode, 1);
  EXPECT_EQ(ReadFile(out / "files.xml"), list);
}

TEST_F(RepublishTest, UnreadableFileIsNamed) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "root reads every file";
  }
  WriteFile(client / "locked.dat", "x");
  fs::permissions(client / "locked.dat", fs::perms::none);
  const std::string list = ReadFile(out / "files.xml");
  const auto result = RunProcess({LAUNCHER_PUBLISH_EXE, client.string(), out.string()});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("locked.dat"), std::string::npos) << result.err;
  EXPECT_EQ(ReadFile(out / "files.xml"), list);
}

TEST(PublishCommand, UsageErrorsExitWithTwo) {
  TempDir dir;
  const std::vector<std::vector<std::string>> usage = {
      {},
      {"only-one"},
      {"a", "b", "--timestamp", "xyz"},
      {"a", "b", "--timestamp", "12345678901234567"},
      {"a", "b", "--colour"},
  };
  for (auto args : usage) {
    args.insert(args.begin(), LAUNCHER_PUBLISH_EXE);
    EXPECT_EQ(RunProcess(args).exitCode, 2) << args.back();
  }
  const auto help = RunProcess({LAUNCHER_PUBLISH_EXE, "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--critical"), std::string::npos);
  fs::create_directories(dir / "c");
  const auto high = RunProcess({LAUNCHER_PUBLISH_EXE, (dir / "c").string(), (dir / "o").string(),
                                "--timestamp", "7FF0000000000000"});
  EXPECT_EQ(high.exitCode, 1);
  EXPECT_NE(high.err.find("timestamp must be below"), std::string::npos) << high.err;
}

}  // namespace
