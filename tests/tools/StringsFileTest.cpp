/*
 * Checks how string tables are read from text and written back. Each entry is a line with a
 * numeric id and a text in double quotes; comments and blank lines yield no entry. One test
 * follows good input through parsing and formatting, the other feeds bad input and checks the
 * error.
 */
#include "StringsFile.h"

#include <gtest/gtest.h>

#include "ToolError.h"

namespace skinwright {
namespace {

TEST(StringsFile, ParsesIdsQuotedTextsAndEscapes) {
  const auto entries = ParseStringsFile(
      "# comment\n\n0 \"Font|Face\"\n  4\t\"Downloading \"  \r\n"
      "5 \"say \\\"hi\\\" \\\\ \\n\\t\"\n103 \"Não\"\n",
      "t.txt");
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries.at(0), "Font|Face");
  EXPECT_EQ(entries.at(4), "Downloading ");
  EXPECT_EQ(entries.at(5), "say \"hi\" \\ \n\t");
  EXPECT_EQ(entries.at(103), "Não");
  // Formatting must escape whatever parsing unescapes, or this second pass would yield different
  // entries.
  EXPECT_EQ(ParseStringsFile(FormatStringsFile(entries), "again"), entries);
}

TEST(StringsFile, MalformedLinesAreNamed) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"x \"a\"", "t.txt:1: expected a string id"},
      {"65536 \"a\"", "t.txt:1: expected a string id"},
      {"\n1 a", "t.txt:2: expected the text in double quotes"},
      {"1 \"a", "t.txt:1: expected the text in double quotes"},
      {"1 \"a\"b\"", "t.txt:1: a quotation mark inside the text"},
      {"1 \"a\\q\"", "t.txt:1: unknown escape \\q"},
      {"1 \"a\\\"", "t.txt:1: the text ends in a lone backslash"},
      {"1 \"a\"\n1 \"b\"", "t.txt:2: string id 1 appears twice"},
      {"1 \"\xC3\x28\"", "t.txt:1: the text is not valid UTF-8"},
  };
  for (const auto& c : cases) {
    try {
      ParseStringsFile(c.text, "t.txt");
      FAIL() << c.text;
    } catch (const ToolError& error) {
      // Searching backwards from position 0 matches only at the start, so the error may say more
      // after the expected words.
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u)
          << c.text << " gave " << error.what();
    }
  }
}

}  // namespace
}  // namespace skinwright
