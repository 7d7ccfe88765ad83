#include "platform/ClientFolderScan.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/TempDir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "x";
}

// What the scan tells of each place must be what asking the disk about it would tell, since the
// check trusts it instead; and only the targets' own temporaries go.
TEST(ClientFolderScan, SeesEachPlaceAsTheDiskWouldAndRemovesOnlyTheTargetsTemporaries) {
  testing_support::TempDir dir;
  Write(dir / "a.dat");
  Write(dir / "data/b.dat");
  fs::create_directories(dir / "data/folder.dat");
  fs::create_symlink(dir / "a.dat", dir / "data/link.dat");
  Write(dir / "data/b.dat.part-Ab12Cd");                   // a temporary of a target: goes
  Write(dir / "data/x.dat.part-Ab12Cd");                   // of a file that is no target: stays
  Write(dir / "data/b.dat.part-Ab12");                     // not the temporaries' pattern: stays
  Write(dir / "data/kept.dat.part-000000");                // itself a target: stays
  fs::create_directories(dir / "data/b.dat.part-Zz99Zz");  // a folder: stays

  const struct {
    const char* path;
    Seen seen;
  } cases[] = {
      {"a.dat", Seen::PlainFile},
      {"data/b.dat", Seen::PlainFile},
      {"data/folder.dat", Seen::Folder},
      {"data/link.dat", Seen::Unknown},  // a link: whoever opens it follows it
      {"data/missing.dat", Seen::Missing},
      {"no-folder/c.dat", Seen::Missing},
      {"a.dat/under-a-file.dat", Seen::Missing},
      {"data/kept.dat.part-000000", Seen::PlainFile},
  };
  std::vector<fs::path::string_type> targets;
  for (const auto& c : cases) {
    targets.push_back((dir / c.path).native());
  }
  const FolderScan scan = ScanClientFolders(targets);
  ASSERT_EQ(scan.seen.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(scan.seen[i], cases[i].seen) << cases[i].path;
  }
  EXPECT_EQ(scan.removedTemporaries, 1u);
  EXPECT_FALSE(fs::exists(dir / "data/b.dat.part-Ab12Cd"));
  for (const char* kept : {"data/x.dat.part-Ab12Cd", "data/b.dat.part-Ab12",
                           "data/kept.dat.part-000000", "data/b.dat.part-Zz99Zz"}) {
    EXPECT_TRUE(fs::exists(dir / kept)) << kept;
  }
}

// A tree of many folders is read on several threads: every mark still lands on its own target.
TEST(ClientFolderScan, ManyFoldersAreEachReadOnce) {
  testing_support::TempDir dir;
  constexpr int kFolders = 300;
  std::vector<fs::path::string_type> targets;
  for (int i = 0; i < kFolders; ++i) {
    const fs::path folder = dir / ("f" + std::to_string(i));
    if (i % 3 != 0) {
      Write(folder / "here.dat");
      Write(folder / "here.dat.part-Ab12Cd");
    }
    targets.push_back((folder / "here.dat").native());
    targets.push_back((folder / "gone.dat").native());
  }
  const FolderScan scan = ScanClientFolders(targets);
  for (int i = 0; i < kFolders; ++i) {
    EXPECT_EQ(scan.seen[2 * i], i % 3 != 0 ? Seen::PlainFile : Seen::Missing) << i;
    EXPECT_EQ(scan.seen[2 * i + 1], Seen::Missing) << i;
  }
  EXPECT_EQ(scan.removedTemporaries, 200u);
}

}  // namespace
}  // namespace platform
