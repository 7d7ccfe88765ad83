#include "engine/run/SpeedLimiter.h"

#include <algorithm>

namespace engine {
namespace {

// The longest one wait sleeps before it looks for a stop again.
constexpr Clock::Duration kSlice = std::chrono::milliseconds(50);

}  // namespace

SpeedLimiter::SpeedLimiter(Clock& clock, std::int64_t bytesPerSecond, std::stop_token stop)
    : clock_(clock), bytesPerSecond_(bytesPerSecond), stop_(std::move(stop)) {}

void SpeedLimiter::Begin() {
  start_ = clock_.Now();
  bytes_ = 0;
}

void SpeedLimiter::Hold(std::size_t bytes) {
  if (bytesPerSecond_ <= 0) {
    return;
  }
  bytes_ += static_cast<std::int64_t>(bytes);
  // When the bytes so far are due at the limit, to the nanosecond.
  const Clock::Duration due(static_cast<Clock::Duration::rep>(
      static_cast<long double>(bytes_) * 1e9L / static_cast<long double>(bytesPerSecond_)));
  for (;;) {
    const Clock::Duration wait = due - (clock_.Now() - start_);
    if (wait <= Clock::Duration::zero() || stop_.stop_requested()) {
      return;
    }
    clock_.SleepFor(std::min(wait, kSlice));
  }
}

}  // namespace engine
