#include "engine/run/SupportLog.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/TempDir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::WriteFile;

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST(SupportLog, OneSectionPerStartWithEveryBoxAndItsDetails) {
  testing_support::TempDir dir;
  const fs::path file = dir / "state/Product/launcher.log";
  for (int start = 0; start < 2; ++start) {
    const auto log = SupportLog::Open(file, "launcher 1 in /games/x");
    ASSERT_TRUE(log);
    log->Record(u"data\\a.dat", u"Unable to download...", u"GET http://h/a: HTTP status 404");
    log->Record(u"", u"Unable to download...", u"");
  }
  const std::string text = ReadFile(file);
  EXPECT_EQ(Count(text, "\n== "), 1u);  // the second section; the first starts the file
  EXPECT_TRUE(text.starts_with("== "));
  EXPECT_EQ(Count(text, "Unable to download...: data\\a.dat\n    GET http://h/a: HTTP status 404"),
            2u);
  EXPECT_EQ(Count(text, "launcher 1 in /games/x"), 2u);
}

TEST(SupportLog, StaysUnderItsCapByDroppingTheOldestSections) {
  testing_support::TempDir dir;
  const fs::path file = dir / "launcher.log";
  const std::string line(10000, 'x');
  for (int start = 0; start < 40; ++start) {
    const auto log = SupportLog::Open(file, "start " + std::to_string(start));
    ASSERT_TRUE(log);
    for (int i = 0; i < 10; ++i) {
      log->Write(line);  // 100 KB a start: more than one start may add
    }
  }
  const std::string text = ReadFile(file);
  EXPECT_LE(text.size(), SupportLog::kMaxBytes);
  EXPECT_TRUE(text.starts_with("== "));  // whole sections only
  EXPECT_NE(text.find("start 39"), std::string::npos);
  EXPECT_EQ(text.find("start 0\n"), std::string::npos);
}

TEST(SupportLog, LivesInTheStateFolderNamedAfterTheProduct) {
  const char* savedState = std::getenv("XDG_STATE_HOME");
  const std::string state = savedState ? savedState : "";
  const struct {
    const char* state;  // nullptr: unset
    std::u16string product;
    fs::path expected;
  } cases[] = {
      {"/var/state", u"Ember Vale", "/var/state/Ember Vale/launcher.log"},
      {nullptr, u"Ember Vale",
       fs::path(std::getenv("HOME")) / ".local/state/Ember Vale/launcher.log"},
      {"relative/is/ignored", u"a/b",
       fs::path(std::getenv("HOME")) / ".local/state/a_b/launcher.log"},
      {"/var/state", u"..", "/var/state/launcher/launcher.log"},
  };
  for (const auto& c : cases) {
    if (c.state) {
      ::setenv("XDG_STATE_HOME", c.state, 1);
    } else {
      ::unsetenv("XDG_STATE_HOME");
    }
    EXPECT_EQ(SupportLogPath(c.product), c.expected);
  }
  if (savedState) {
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
  } else {
    ::unsetenv("XDG_STATE_HOME");
  }
}

TEST(SupportLog, AFolderThatCannotBeWrittenMeansNoLog) {
  testing_support::TempDir dir;
  WriteFile(dir / "not-a-folder", "");
  EXPECT_FALSE(SupportLog::Open(dir / "not-a-folder/launcher.log", "x"));
}

}  // namespace
}  // namespace engine
