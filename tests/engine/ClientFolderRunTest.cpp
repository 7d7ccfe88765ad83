// Whole update runs as they meet the player's folder: odd folder names, leftovers of a killed
// run, a disk that fills up, folders the player moved elsewhere, and a launcher that was just
// replaced.

#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "engine/formats/Messages.h"
#include "engine/run/DownloaderThread.h"
#include "support/Bzip2.h"
#include "support/FaultyServer.h"
#include "support/RunHarness.h"
#include "support/ServedClient.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Entry;
using testing_support::FaultyServer;
using testing_support::Publish;
using testing_support::ReadFile;
using testing_support::RunHarness;
using testing_support::RunOptions;
using testing_support::WriteFile;

class ClientFolderRunTest : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  FaultyServer server;
};

// The running launcher is hashed by its own path: a folder name that no list path could spell
// (a backslash, bytes that are not UTF-8) must not make it look changed, or every start would
// download and start it again.
TEST_F(ClientFolderRunTest, ACurrentLauncherInAnOddlyNamedFolderStaysAsItIs) {
  for (const std::string name : {"back\\slash", "not-utf8-\xff\xfe", "spaces and ç"}) {
    SCOPED_TRACE(name);
    const fs::path folder = dir / name;
    fs::create_directories(folder);
    WriteFile(folder / "launcher", "launcher version 1");
    Publish(server, {{"data\\a.dat", "alpha"}}, Entry{"launcher", "launcher version 1"});
    RunHarness harness(folder, server.BaseUrl());
    EXPECT_TRUE(harness.Run()) << harness.BoxesText();
    EXPECT_TRUE(harness.restarts.empty());
    EXPECT_EQ(ReadFile(folder / "data/a.dat"), "alpha");
    EXPECT_EQ(harness.BoxesText(), "");
  }
}

// A launcher that its own replacement started never replaces itself again, whatever the list
// says: it explains why and brings the files up to date.
TEST_F(ClientFolderRunTest, AJustReplacedLauncherIsNotReplacedASecondTime) {
  const fs::path folder = dir / "game";
  fs::create_directories(folder);
  WriteFile(folder / "launcher", "launcher version 2");
  Publish(server, {{"a.dat", "alpha"}}, Entry{"launcher", "launcher version 3"});
  RunHarness harness(folder, server.BaseUrl());
  RunOptions options;
  options.startedBySelfReplacement = true;
  EXPECT_TRUE(harness.Run(options));
  EXPECT_TRUE(harness.restarts.empty());
  EXPECT_EQ(ReadFile(folder / "launcher"), "launcher version 2");
  EXPECT_EQ(ReadFile(folder / "a.dat"), "alpha");
  EXPECT_EQ(harness.BoxCaptions(), std::vector<std::string>{"Warning"});
  for (const auto& request : server.Requests()) {
    EXPECT_EQ(request.find("launcher.bz2"), std::string::npos);
  }
}

// A run killed with kill -9 or by a power loss leaves "<name>.part-XXXXXX" beside its targets.
// The next run removes exactly those: nothing that merely looks alike, and nothing unlisted.
TEST_F(ClientFolderRunTest, TemporariesOfAKilledRunAreRemovedAndNothingElse) {
  const fs::path folder = dir / "game";
  fs::create_directories(folder / "dir");
  fs::create_directories(folder / "c.dat.part-Folder");
  Publish(server, {{"a.dat", "alpha"}, {"dir\\b.dat", "bravo"}, {"c.dat", "charlie"}},
          Entry{"launcher", "launcher version 1"});
  WriteFile(folder / "launcher", "launcher version 1");
  const std::vector<std::string> stale = {"a.dat.part-Ab12Cd", "dir/b.dat.part-000000",
                                          "launcher.new.part-zzzzzz", "launcher.part-QQQQQQ"};
  const std::vector<std::string> kept = {
      "a.dat.part-Ab12C",          // five characters
      "a.dat.part-Ab12Cde",        // seven
      "a.dat.part-Ab-2Cd",         // not a letter or digit
      "unlisted.dat.part-Ab12Cd",  // beside no target of the list
      "dir/a.dat.part-Ab12Cd",     // beside a name of another folder
      "a.dat.partial",
  };
  for (const auto& name : stale) {
    WriteFile(folder / name, "left by a killed run");
  }
  for (const auto& name : kept) {
    WriteFile(folder / name, "the player's");
  }
  fs::create_symlink("a.dat", folder / "c.dat.part-Linked");
  RunHarness harness(folder, server.BaseUrl());
  EXPECT_TRUE(harness.Run()) << harness.BoxesText();
  for (const auto& name : stale) {
    EXPECT_FALSE(fs::exists(folder / name)) << name;
  }
  for (const auto& name : kept) {
    EXPECT_EQ(ReadFile(folder / name), "the player's") << name;
  }
  EXPECT_TRUE(fs::is_directory(folder / "c.dat.part-Folder"));
  EXPECT_TRUE(fs::is_symlink(folder / "c.dat.part-Linked"));
}

// A stream of a kilobyte can decode to a gigabyte: decoding stops before the disk's free space
// drops under the reserve, the temporary goes and the old file stays. A list that gives the
// decoded size is refused before anything is fetched, with the real figure.
TEST_F(ClientFolderRunTest, DecodingStopsBeforeTheDiskFillsUp) {
  const struct {
    const char* decodedSize;  // the attribute, or empty
    std::u16string says;      // a part of the box's text
  } cases[] = {
      {"", u"The file needs more than "},
      {" decoded-size='1073741824'", u"The update needs 1074 MB on the disk that holds "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.decodedSize);
    const fs::path folder = dir / "game";
    fs::remove_all(folder);
    fs::create_directories(folder);
    WriteFile(folder / "zeros", "the old file");
    server.Put("files.xml", std::string("<files><header timestamp='1'/><file path='zeros' hash='"
                                        "cd573cfaace07e7949bc0c46028904ff' size='785'") +
                                c.decodedSize + "/></files>");
    server.Put("zeros.bz2", ReadFile(FIXTURES_DIR "/zeros-1GiB.bz2"));
    struct statvfs disk {};
    ASSERT_EQ(::statvfs(folder.c_str(), &disk), 0);
    const std::uint64_t free = static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
    ASSERT_GT(free, 200u << 20);
    RunOptions options;
    options.limits.diskReserveBytes = free - (40u << 20);  // leaves the run some 40 MB
    options.fullCheck = true;
    RunHarness harness(folder, server.BaseUrl());
    EXPECT_FALSE(harness.Run(options));
    const auto boxes = harness.dialogs.Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].caption, u"Not enough disk space");
    EXPECT_NE(boxes[0].text.find(c.says), std::u16string::npos) << harness.BoxesText();
    EXPECT_NE(boxes[0].text.find(u"Free at least"), std::u16string::npos);
    EXPECT_EQ(harness.state.status.tag, engine::kMsgCouldNotUpdate);
    EXPECT_EQ(ReadFile(folder / "zeros"), "the old file");
    EXPECT_FALSE(testing_support::HasPartialFiles(folder));
  }
}

// A folder the player moved to another disk and linked back is updated through the link; the
// link stays a link.
TEST_F(ClientFolderRunTest, AFolderThePlayerLinkedElsewhereIsFollowed) {
  const fs::path folder = dir / "game";
  fs::create_directories(folder);
  fs::create_directories(dir / "other-disk/data");
  fs::create_directory_symlink(dir / "other-disk/data", folder / "data");
  Publish(server, {{"data\\a.dat", "alpha"}, {"b.dat", "bravo"}});
  RunHarness harness(folder, server.BaseUrl());
  EXPECT_TRUE(harness.Run()) << harness.BoxesText();
  EXPECT_TRUE(fs::is_symlink(folder / "data"));
  EXPECT_EQ(ReadFile(dir / "other-disk/data/a.dat"), "alpha");
}

}  // namespace
