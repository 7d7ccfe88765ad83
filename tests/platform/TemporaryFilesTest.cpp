/*
 * Pins down the naming rule for temporaries, then creates a real one and holds its name to the
 * same rule, since the maker and the recogniser have to agree.
 */
#include "platform/TemporaryFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/TempDir.h"

namespace platform {
namespace {

TEST(TemporaryFiles, NamesFollowOnePattern) {
  const struct {
    const char* name;
    bool temporary;
  } cases[] = {
      {"a.dat.part-Ab12Cd", true},  {"a.dat.part-000000", true},
      {"a.dat.part-Ab12C", false},  {"a.dat.part-Ab12Cde", false},
      {"a.dat.part-Ab-2Cd", false}, {"a.dat.part", false},
      {"b.dat.part-Ab12Cd", false}, {"a.dat", false},
  };
  // After the target's full name and ".part-" come exactly six letters or digits: five, seven or a
  // dash among them fail.
  for (const auto& c : cases) {
    EXPECT_EQ(IsTemporaryName(c.name, "a.dat"), c.temporary) << c.name;
  }
  testing_support::TempDir dir;
  std::filesystem::path temporary;
  const int fd = CreateTemporaryBeside(dir / "a.dat", temporary);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(temporary.parent_path(), dir.Path());
  EXPECT_TRUE(IsTemporaryName(temporary.filename().string(), "a.dat"));
}

}  // namespace
}  // namespace platform
