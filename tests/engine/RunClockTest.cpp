// The run's timed mechanisms on a clock the test moves itself: the player's speed limit, the
// active time that leaves out the waits for the front end, and the rate the speed label shows.

#include <gtest/gtest.h>

#include <stop_token>
#include <vector>

#include "engine/run/Clock.h"
#include "engine/run/RateMeter.h"
#include "engine/run/SpeedLimiter.h"

namespace engine {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Time moves only when a test moves it, or when something sleeps on it.
class VirtualClock final : public Clock {
 public:
  TimePoint Now() const override { return now_; }
  void SleepFor(Duration duration) override {
    slept_ += duration;
    now_ += duration;
  }
  void Advance(Duration duration) { now_ += duration; }
  Duration Slept() const { return slept_; }

 private:
  TimePoint now_{seconds(1000)};
  Duration slept_{0};
};

// The transfer waits until its average is back at the limit: never faster, and not slower than
// the bytes and the time that has passed already ask for.
TEST(SpeedLimiter, HoldsEachTransfersAverageAtTheLimit) {
  const struct {
    const char* what;
    std::int64_t limit;               // bytes a second; 0: none
    std::vector<std::size_t> pieces;  // bytes of each write, in turn
    milliseconds between;             // time the network takes between two writes
    milliseconds sleeps;              // what the limiter makes the transfer wait in all
  } cases[] = {
      {"no limit", 0, {100000, 100000}, milliseconds(0), milliseconds(0)},
      {"a burst at 1000 B/s", 1000, {500, 500, 1000}, milliseconds(0), milliseconds(2000)},
      {"a slow network under the limit", 1000, {100, 100, 100}, milliseconds(200), milliseconds(0)},
      {"a network a little faster than the limit",
       1000,
       {400, 400, 400},
       milliseconds(300),
       milliseconds(300)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualClock clock;
    SpeedLimiter limiter(clock, c.limit, {});
    limiter.Begin();
    for (const std::size_t piece : c.pieces) {
      clock.Advance(c.between);
      limiter.Hold(piece);
    }
    EXPECT_EQ(clock.Slept(), c.sleeps);
  }
  // Each transfer has its average of its own.
  VirtualClock clock;
  SpeedLimiter limiter(clock, 1000, {});
  limiter.Begin();
  limiter.Hold(1000);
  limiter.Begin();
  limiter.Hold(1000);
  EXPECT_EQ(clock.Slept(), milliseconds(2000));
}

TEST(SpeedLimiter, AStopEndsTheWait) {
  VirtualClock clock;
  std::stop_source stop;
  stop.request_stop();
  SpeedLimiter limiter(clock, 10, stop.get_token());
  limiter.Begin();
  limiter.Hold(1000000);
  EXPECT_EQ(clock.Slept(), milliseconds(0));
}

// A box the player leaves open is no time the server had: the active clock stands still while
// the run waits, and only then.
TEST(ActiveClock, LeavesOutTheWaitsForTheFrontEnd) {
  VirtualClock clock;
  ActiveClock active(clock);
  const auto start = active.Now();
  clock.Advance(seconds(2));
  {
    const ActiveClock::Pause box(active);
    clock.Advance(seconds(30));  // the player reads the box
  }
  clock.Advance(seconds(1));
  EXPECT_EQ(active.Now() - start, seconds(3));
  active.SleepFor(milliseconds(500));  // a sleep is time that passes
  EXPECT_EQ(active.Now() - start, milliseconds(3500));
}

// The speed label's rate: measured anew once more than a second has passed, so that a stall
// shows as the rate falling to nothing.
TEST(RateMeter, MeasuresTheLastSecondAndShowsAStall) {
  const struct {
    const char* what;
    milliseconds after;  // since the last measure
    std::int64_t received;
    std::optional<double> rate;
  } steps[] = {
      {"within the first second", milliseconds(500), 1000, std::nullopt},
      {"just past it", milliseconds(1000), 3000, 2000.0},  // 3000 B in 1.5 s
      {"no byte for two seconds: a stall", milliseconds(2000), 3000, 0.0},
      {"bytes again", milliseconds(1250), 8000, 4000.0},
  };
  VirtualClock clock;
  RateMeter meter(clock);
  meter.Restart();
  Clock::Duration sinceMeasure{0};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    clock.Advance(step.after);
    sinceMeasure += step.after;
    EXPECT_EQ(meter.Due(), sinceMeasure > seconds(1));
    EXPECT_EQ(meter.Sample(step.received), step.rate);
    if (step.rate) {
      sinceMeasure = Clock::Duration{0};
    }
  }
  EXPECT_DOUBLE_EQ(meter.Average(8000), 8000 / 4.75);
}

}  // namespace
}  // namespace engine
