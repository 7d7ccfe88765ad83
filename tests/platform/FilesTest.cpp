/*
 * Checks atomic replacement, whole-file reading and limited prefix reading on real files in a
 * temporary folder. Success is judged by reading the disk back, and failure by the FileError
 * thrown, which must carry the system's error code and name the path.
 */
#include "platform/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "support/TempDir.h"

namespace platform {
namespace {

using testing_support::TempDir;

TEST(Files, ReplaceWritesExactBytesWithTheGivenModeAndLeavesNoTemporary) {
  TempDir dir;
  testing_support::WriteFile(dir / "target", "old contents that are longer");
  const std::vector<std::uint8_t> bytes = {1, 2, 3};
  ReplaceFileAtomically(dir / "target", bytes, std::filesystem::perms(0750));
  EXPECT_EQ(testing_support::ReadFile(dir / "target"), std::string("\x01\x02\x03"));
  EXPECT_EQ(std::filesystem::status(dir / "target").permissions(), std::filesystem::perms(0750));
  // The count covers the whole folder, so a temporary left behind under whatever name would make
  // it 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(Files, FailuresNameThePathAndTheSystemError) {
  TempDir dir;
  try {
    ReadWholeFile(dir / "missing");
    FAIL() << "no error";
  } catch (const FileError& error) {
    EXPECT_EQ(error.Code(), ENOENT);
    EXPECT_NE(std::string(error.what()).find("missing"), std::string::npos);
  }
  const std::vector<std::uint8_t> bytes = {1};
  EXPECT_THROW(ReplaceFileAtomically(dir / "no-folder" / "x", bytes), FileError);
}

TEST(Files, ReadPrefixStopsAtTheLimit) {
  TempDir dir;
  testing_support::WriteFile(dir / "f", "123456789");
  // The file holds 9 bytes: a limit of 8 cuts it, while a limit of 100 returns all 9 and is no
  // error.
  EXPECT_EQ(ReadFilePrefix(dir / "f", 8).size(), 8u);
  EXPECT_EQ(ReadFilePrefix(dir / "f", 100).size(), 9u);
  std::filesystem::create_directory(dir / "folder");
  EXPECT_THROW(ReadFilePrefix(dir / "folder", 8), FileError);
}

}  // namespace
}  // namespace platform
