/*
 * Pins the exact wording of download progress and rates, and the bytes of the batch script that
 * swaps the launcher's executable. The formatters are given plain numbers and names, so each
 * expected text depends on its arguments alone.
 */
#include "engine/formats/ProgressText.h"

#include <gtest/gtest.h>

#include "engine/run/SelfUpdateScript.h"

namespace engine {
namespace {

// Each amount picks its unit by itself and turns to GB just above 1000000000. Amounts are rounded
// but percentages are cut: 999999999 of 1500000000 is 66.7%, shown as 66. A total of 0 counts as
// complete.
TEST(ProgressText, DownloadTexts) {
  const struct {
    std::int64_t received;
    std::int64_t total;
    const char* text;
  } cases[] = {
      {12345678, 345000000, "12 MB of 345 MB (3%)"},
      {1500000000, 3400000000, "1.5 GB of 3.4 GB (44%)"},
      {999999999, 1500000000, "1000 MB of 1.5 GB (66%)"},
      {1000000000, 1000000000, "1000 MB of 1000 MB (100%)"},
      {1000000001, 2000000000, "1.0 GB of 2.0 GB (50%)"},
      {0, 0, "0 MB of 0 MB (100%)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DownloadText(c.received, c.total), c.text);
  }
  EXPECT_EQ(ListDownloadText(123456, 2500000), "0.1 MB of 2.5 MB");
}

TEST(ProgressText, Rates) {
  const struct {
    double rate;
    const char* text;
  } cases[] = {
      {999.4, "999 B/s"},    {1000, "1 KB/s"}, {999999, "1000 KB/s"},
      {2345678, "2.3 MB/s"}, {0, "0 B/s"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatRate(c.rate), c.text);
  }
}

// The order matters: the old file must be deleted before the new one can take its name, and the
// script deletes itself last.
TEST(UpdateScript, ExactBytes) {
  EXPECT_EQ(UpdateScript(u"Launcher.exe", u"Launcher.exe", 4242, true),
            "@echo off\r\n"
            "chcp 65001\r\n"
            "taskkill /PID 4242\r\n"
            "ping 127.0.0.1 -n 3 > nul\r\n"
            "del \"Launcher.exe\"\r\n"
            "ren \"Launcher.exe.new\" \"Launcher.exe\"\r\n"
            "start \"\" \"Launcher.exe\"\r\n"
            "del update.bat\r\n");
  // Without the downloaded file the rename is left out; names are written as UTF-8.
  EXPECT_EQ(UpdateScript(u"Iniciar Ação.exe", u"Novo.exe", 7, false),
            "@echo off\r\nchcp 65001\r\ntaskkill /PID 7\r\nping 127.0.0.1 -n 3 > nul\r\n"
            "del \"Iniciar A\xC3\xA7\xC3\xA3o.exe\"\r\nstart \"\" \"Novo.exe\"\r\n"
            "del update.bat\r\n");
}

}  // namespace
}  // namespace engine
