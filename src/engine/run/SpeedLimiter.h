#pragma once
// The player's speed limit, held over each transfer's average. libcurl's own limit looks at the
// speed only between rounds of up to a hundred reads, so a fast server gets whole files through
// at full speed; the transfer waits here as well.

#include <cstddef>
#include <cstdint>
#include <stop_token>

#include "engine/run/Clock.h"

namespace engine {

class SpeedLimiter {
 public:
  // `bytesPerSecond` 0: no limit. `clock` is the run's active time: a box the player leaves open
  // is no time the transfer had.
  SpeedLimiter(Clock& clock, std::int64_t bytesPerSecond, std::stop_token stop);

  // A transfer begins.
  void Begin();
  // `bytes` more arrived: waits until the transfer's average is back at the limit, or a stop.
  void Hold(std::size_t bytes);

 private:
  Clock& clock_;
  std::int64_t bytesPerSecond_;
  std::stop_token stop_;
  Clock::TimePoint start_{};
  std::int64_t bytes_ = 0;
};

}  // namespace engine
