/*
 * Reads the monotonic clock, and derives active time by subtracting a mutex-guarded total that
 * each pause raises when it ends.
 */
#include "engine/run/Clock.h"

#include <thread>

namespace engine {

Clock::TimePoint SteadyClock::Now() const {
  return std::chrono::time_point_cast<Duration>(std::chrono::steady_clock::now());
}

void SteadyClock::SleepFor(Duration duration) {
  std::this_thread::sleep_for(duration);
}

Clock::TimePoint ActiveClock::Now() const {
  // Read before locking, so the mutex is not held during the other clock's call.
  const TimePoint now = clock_.Now();
  const std::lock_guard lock(mutex_);
  return now - paused_;
}

void ActiveClock::Paused(Duration duration) {
  const std::lock_guard lock(mutex_);
  paused_ += duration;
}

}  // namespace engine
