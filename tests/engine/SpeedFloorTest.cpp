#include "engine/run/SpeedFloor.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine {
namespace {

using std::chrono::milliseconds;

// A floor of 1,000 B/s over a 10 s window, fed one sample a second (bytes in all at each).
TEST(SpeedFloor, FailsOnlyWhenAWholeWindowAveragesUnderTheFloor) {
  const struct {
    const char* what;
    std::vector<std::int64_t> perSecond;  // bytes that arrived in each second
    int failsAfter;                       // seconds; -1: never
  } cases[] = {
      {"steady at the floor", std::vector<std::int64_t>(30, 1000), -1},
      {"a trickle of 2 B/s", std::vector<std::int64_t>(30, 2), 10},
      {"silent from the start", std::vector<std::int64_t>(30, 0), 10},
      {"a burst, then silence",
       [] {
         std::vector<std::int64_t> v(30, 0);
         v[0] = 15000;
         return v;
       }(),
       11},
      {"slow but a burst in every window",
       [] {
         std::vector<std::int64_t> v(40, 0);
         for (std::size_t i = 0; i < v.size(); i += 9) {
           v[i] = 10000;
         }
         return v;
       }(),
       -1},
  };
  for (const auto& c : cases) {
    SpeedFloor floor(1000, std::chrono::seconds(10));
    std::int64_t total = 0;
    int failed = -1;
    EXPECT_TRUE(floor.Sample(milliseconds(0), 0));
    for (std::size_t second = 0; second < c.perSecond.size() && failed < 0; ++second) {
      total += c.perSecond[second];
      if (!floor.Sample(milliseconds(1000 * (second + 1)), total)) {
        failed = static_cast<int>(second + 1);
      }
    }
    EXPECT_EQ(failed, c.failsAfter) << c.what;
  }
}

TEST(SpeedFloor, APlayersLowerLimitLowersTheFloor) {
  EXPECT_EQ(EffectiveSpeedFloor(1024, 0), 1024);
  EXPECT_EQ(EffectiveSpeedFloor(1024, 5000), 1024);
  EXPECT_EQ(EffectiveSpeedFloor(1024, 600), 300);
}

}  // namespace
}  // namespace engine
