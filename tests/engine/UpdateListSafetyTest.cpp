#include "engine/formats/UpdateListSafety.h"

#include <gtest/gtest.h>

#include "engine/formats/Text.h"

namespace engine {
namespace {

constexpr const char* kHash = "0123456789abcdef0123456789abcdef";

TEST(UpdateListSafety, HostilePathsAreRefused) {
  const std::u16string hostile[] = {
      u"",        u"..\\x",      u"a\\..\\..\\x", u"\\x",     u"C:\\x",
      u"C:x",     u"\\\\srv\\x", u"a\\\\b",       u".",       u"..",
      u"a\\.\\b", u"a\\",        u"/etc/passwd",  u"a/../b",  u"a/./b",
      u"a//b",    u"a\x01b",     u"tab\there",    u"del\x7f", u"file.txt:stream",
  };
  for (const auto& path : hostile) {
    EXPECT_TRUE(UnsafePathReason(path)) << "\"" << Utf16ToUtf8(path) << "\"";
  }
}

TEST(UpdateListSafety, OrdinaryPathsAreAccepted) {
  const std::u16string safe[] = {
      u"a.dat",      u"data\\sub\\file.bin",        u"..a",           u"a..b", u"...",
      u".hidden\\x", u"Espaço e acentos\\日本.txt", u"mixed/sep\\ok",
  };
  for (const auto& path : safe) {
    EXPECT_FALSE(UnsafePathReason(path)) << "\"" << Utf16ToUtf8(path) << "\"";
  }
}

TEST(UpdateListSafety, NamesTheFirstOffendingEntry) {
  const std::vector<File> files = {
      File(false, false, u"good\\a.dat", kHash, 1),
      File(false, false, u"..\\evil.dll", kHash, 1),
      File(false, false, u"bad-hash.dat", "xyz", 1),
  };
  UpdateList list;
  auto problem = CheckUpdateList(list, files);
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->path, u"..\\evil.dll");

  problem = CheckUpdateList(list, {files[0], files[2]});
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->path, u"bad-hash.dat");
  EXPECT_EQ(problem->reason, u"the hash is not 32 hexadecimal digits");

  EXPECT_FALSE(CheckUpdateList(list, {files[0]}));
}

TEST(UpdateListSafety, TheSelfEntryIsCheckedToo) {
  const std::vector<File> files = {File(false, false, u"a.dat", kHash, 1)};
  const struct {
    std::u16string path;
    std::string hash;
    bool safe;
  } cases[] = {
      {u"launcher", kHash, true},
      {u"..\\launcher", kHash, false},
      {u"launcher", "0123", false},
      // The launcher compares whole texts: only exactly 32 digits can ever match.
      {u"launcher", std::string(kHash) + "0", false},
      {u"launcher", std::string(kHash) + " ", false},
      {u"launcher", "0123456789abcdef0123456789abcdeX", false},
  };
  for (const auto& c : cases) {
    UpdateList list;
    list.self = SelfEntry{c.path, c.hash, 10, std::nullopt};
    const auto problem = CheckUpdateList(list, files);
    EXPECT_EQ(!problem, c.safe) << Utf16ToUtf8(c.path) << " " << c.hash;
    if (problem) {
      EXPECT_EQ(problem->path, c.path);
    }
  }
}

}  // namespace
}  // namespace engine
