#pragma once
// The slowest a transfer may be: one that averages under the floor over a whole window of active
// time fails, so that a server trickling a few bytes a second cannot keep a run alive for ever.
// Active time leaves out the time the run spent waiting for the window (a box the player has not
// closed yet), which the caller subtracts.

#include <chrono>
#include <cstdint>
#include <deque>
#include <utility>

namespace engine {

class SpeedFloor {
 public:
  SpeedFloor(double bytesPerSecond, std::chrono::nanoseconds window);

  // Records that `bytes` had arrived (in all) after `active` time. False once the bytes of the
  // last full window average under the floor.
  bool Sample(std::chrono::nanoseconds active, std::int64_t bytes);

 private:
  double bytesPerSecond_;
  std::chrono::nanoseconds window_;
  std::deque<std::pair<std::chrono::nanoseconds, std::int64_t>> samples_;
};

// The floor that applies under a player's speed limit (0: none). A limit below the floor lowers
// it to half the limit, so that a transfer held at the limit never trips it.
double EffectiveSpeedFloor(double floorBytesPerSecond, std::int64_t speedLimitBytesPerSecond);

}  // namespace engine
