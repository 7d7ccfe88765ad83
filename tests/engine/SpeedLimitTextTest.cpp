#include "engine/formats/SpeedLimitText.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(SpeedLimitText, TakesCurlsSyntax) {
  const struct {
    const char* text;
    std::int64_t bytesPerSecond;
  } cases[] = {
      {"0", 0},
      {"0K", 0},
      {"1", 1},
      {"512000", 512000},
      {"500K", 500 * 1024},
      {"500k", 500 * 1024},
      {"2M", 2 * 1024 * 1024},
      {"2m", 2 * 1024 * 1024},
      {"1G", 1024LL * 1024 * 1024},
      {"3g", 3LL * 1024 * 1024 * 1024},
      {"1.5M", 1572864},
      {"0.5K", 512},
      {"1.9", 1},  // what is left under one byte is dropped
      {"007K", 7 * 1024},
      {"1024G", 1024LL * 1024 * 1024 * 1024},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = ParseSpeedLimit(c.text);
    ASSERT_TRUE(parsed) << parsed.Error();
    EXPECT_EQ(parsed.Value(), c.bytesPerSecond);
  }
}

TEST(SpeedLimitText, RefusesAnythingElseNamingTheText) {
  for (const char* text : {"",       "K",
                           "-5K",    "+5K",
                           "5 K",    " 5K",
                           "5K ",    "5KB",
                           "5T",     "5KK",
                           "1.",     ".5",
                           "1.5.2M", "1e6",
                           "inf",    "nan",
                           "0x10",   "fast",
                           "1,5M",   "0.1",
                           "1025G",  "99999999999999999999999"}) {
    SCOPED_TRACE(text);
    const auto parsed = ParseSpeedLimit(text);
    ASSERT_FALSE(parsed) << parsed.Value();
    EXPECT_NE(parsed.Error().find("\"" + std::string(text) + "\""), std::string::npos)
        << parsed.Error();
  }
}

}  // namespace
}  // namespace engine
