#include "platform/FolderLock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "support/TempDir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

TEST(FolderLock, OneHolderAtATime) {
  TempDir dir;
  std::optional<FolderLock> first;
  ASSERT_EQ(FolderLock::TryLock(dir.Path(), first), FolderLock::Status::Locked);
  std::optional<FolderLock> second;
  EXPECT_EQ(FolderLock::TryLock(dir.Path(), second), FolderLock::Status::HeldElsewhere);
  EXPECT_FALSE(second);
  first.reset();
  EXPECT_EQ(FolderLock::TryLock(dir.Path(), second), FolderLock::Status::Locked);
}

// Whatever stands at the lock file's name other than a plain file is refused, never taken for a
// folder nobody can lock: two launchers would then work on the same files.
TEST(FolderLock, RefusesWhatIsNotAPlainFile) {
  const struct {
    const char* what;
    std::function<void(const fs::path& lockFile, const fs::path& folder)> make;
  } cases[] = {
      {"a link to a file",
       [](const fs::path& lockFile, const fs::path& folder) {
         testing_support::WriteFile(folder / "elsewhere", "");
         fs::create_symlink(folder / "elsewhere", lockFile);
       }},
      {"a dangling link",
       [](const fs::path& lockFile, const fs::path& folder) {
         fs::create_symlink(folder / "nowhere", lockFile);
       }},
      {"a folder",
       [](const fs::path& lockFile, const fs::path&) { fs::create_directory(lockFile); }},
      {"a pipe",  // opening it must not wait for a writer
       [](const fs::path& lockFile, const fs::path&) {
         ASSERT_EQ(::mkfifo(lockFile.c_str(), 0644), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path game = dir / "game";
    fs::create_directory(game);
    c.make(game / FolderLock::kFileName, dir.Path());
    std::optional<FolderLock> lock;
    EXPECT_EQ(FolderLock::TryLock(game, lock), FolderLock::Status::NotAFile);
    EXPECT_FALSE(lock);
    EXPECT_FALSE(fs::exists(dir / "nowhere"));  // nothing was made through a link
  }
}

}  // namespace
}  // namespace platform
