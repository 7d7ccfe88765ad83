#include "engine/formats/Text.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(Text, ConvertsBetweenUtf8AndUtf16) {
  const struct {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"", u""},         {"patch\\a.dat", u"patch\\a.dat"},   {"Não é", u"Não é"},
      {"日本", u"日本"}, {"\xF0\x9F\x98\x80", u"\U0001F600"},  // a surrogate pair
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
    EXPECT_TRUE(IsValidUtf8(c.utf8));
  }
}

TEST(Text, MalformedInputBecomesReplacementCharacters) {
  const struct {
    const char* what;
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"lone continuation", "a\x80z", u"a\uFFFDz"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"truncated sequence at the end", "ok\xE6\x97", u"ok\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.what;
    EXPECT_FALSE(IsValidUtf8(c.utf8)) << c.what;
  }
  EXPECT_EQ(Utf16ToUtf8(u"a\xD800z"), "a\xEF\xBF\xBDz");  // unpaired surrogate
}

TEST(Text, CappedConversionsSayWhenTheyCut) {
  const struct {
    const char* what;
    std::string utf8;
    std::size_t units;  // length of FromUtf8's result
    bool warns;
  } cases[] = {
      {"4,094 units", std::string(4094, 'a'), 4094, false},
      {"exactly 4,095 units", std::string(4095, 'a'), 4095, true},
      {"5,000 units", std::string(5000, 'p'), 4095, true},
      // A pair that would straddle the cap is left out whole.
      {"pair at the cap", std::string(4094, 'a') + "\xF0\x9F\x98\x80", 4094, true},
  };
  for (const auto& c : cases) {
    const auto result = FromUtf8(c.utf8);
    EXPECT_EQ(result.text.size(), c.units) << c.what;
    EXPECT_EQ(result.text, Utf8ToUtf16(c.utf8).substr(0, c.units)) << c.what;
    EXPECT_EQ(result.tooLong, c.warns) << c.what;
  }
}

TEST(Text, ToUtf8CutsOnlyBetweenCharacters) {
  const struct {
    const char* what;
    std::u16string utf16;
    std::size_t bytes;
    bool warns;
  } cases[] = {
      {"4,094 bytes", std::u16string(4094, u'a'), 4094, false},
      {"exactly 4,095 bytes", std::u16string(4095, u'a'), 4095, true},
      {"two-byte character at the cap", std::u16string(4094, u'a') + u"é", 4094, true},
      {"2,000 three-byte characters", std::u16string(2000, u'日'), 4095, true},
  };
  for (const auto& c : cases) {
    const auto result = ToUtf8(c.utf16);
    EXPECT_EQ(result.text.size(), c.bytes) << c.what;
    EXPECT_TRUE(IsValidUtf8(result.text)) << c.what;
    EXPECT_EQ(result.tooLong, c.warns) << c.what;
  }
}

}  // namespace
}  // namespace engine
