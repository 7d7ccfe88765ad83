/*
 * Checks the text exchanged with the update server: encoded names, addresses and form bodies on
 * the way out, and the file name in a refusal on the way back.
 */
#include "engine/formats/Requests.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(Requests, PercentEncodingKeepsOnlyUnreservedCharacters) {
  EXPECT_EQ(PercentEncode("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(PercentEncode("a b/c\\d;e%f+g"), "a%20b%2Fc%5Cd%3Be%25f%2Bg");
  EXPECT_EQ(PercentEncode("ç"), "%C3%A7");
  EXPECT_EQ(PercentEncode(""), "");
}

// An address for a large file turns backslashes into slashes that still separate folders; one for
// the launcher's own file encodes the slash too, keeping the name a single segment. A batch keeps
// its backslashes, as %5C.
TEST(Requests, AddressesAndBodies) {
  const std::string base = "https://h/up/";
  EXPECT_EQ(LargeFileUrl(base, "bin\\a b.dat"), "https://h/up/bin/a%20b.dat.bz2");
  EXPECT_EQ(LargeFileUrl(base, "x\\y\\z"), "https://h/up/x/y/z.bz2");
  EXPECT_EQ(SelfFileUrl(base, "Launcher Ç.exe"), "https://h/up/Launcher%20%C3%87.exe.bz2");
  EXPECT_EQ(SelfFileUrl(base, "a\\b"), "https://h/up/a%2Fb.bz2");
  EXPECT_EQ(BatchList({"bin\\a.dat", "b.dat"}), "bin\\a.dat.bz2;b.dat.bz2");
  EXPECT_EQ(BatchBody({"bin\\a.dat", "b.dat"}), "files=bin%5Ca.dat.bz2%3Bb.dat.bz2");
  EXPECT_EQ(BatchBody({"one"}), "files=one.bz2");
}

// download.php refuses a batch naming the file it lacks; any other answer names none.
TEST(Requests, TheNameADownloadPhpRefusalGives) {
  // The name ends at the last quote followed by a colon and a space, so it may hold that sequence
  // itself. An empty name is still an answer, unlike nullopt.
  const struct {
    std::string answer;
    std::optional<std::string> name;
  } cases[] = {
      {"Refused \"dir\\b.dat.bz2\": no such file.\n", "dir\\b.dat.bz2"},
      {"Refused \"a\": b.bz2\": no such file.", "a\": b.bz2"},
      {"Refused \"x/../y.bz2\": name holds \"..\".\n", "x/../y.bz2"},
      {"Refused \"\": empty name.", ""},
      {"Refused \"unterminated\n\": no such file.", std::nullopt},
      {"At most 10000 names per request.\n", std::nullopt},
      {"<html><body>404 Not Found</body></html>", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RefusedBatchName(c.answer), c.name) << c.answer;
  }
}

}  // namespace
}  // namespace engine
