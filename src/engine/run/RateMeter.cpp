/*
 * Turns a growing byte total into a speed by dividing the bytes gained since the last mark by the
 * time elapsed, with Restart setting the first mark.
 */
#include "engine/run/RateMeter.h"

namespace engine {
namespace {

constexpr Clock::Duration kMeasure = std::chrono::seconds(1);

double Seconds(Clock::Duration duration) {
  return std::chrono::duration<double>(duration).count();
}

}  // namespace

void RateMeter::Restart(std::int64_t received) {
  start_ = last_ = clock_.Now();
  receivedAtLast_ = received;
}

std::optional<double> RateMeter::Sample(std::int64_t received) {
  const Clock::TimePoint now = clock_.Now();
  // Past this check the divisor below exceeds one second: 3,000,000 new bytes in 1.5 s give
  // 2,000,000.
  if (now - last_ <= kMeasure) {
    return std::nullopt;
  }
  const double rate = static_cast<double>(received - receivedAtLast_) / Seconds(now - last_);
  last_ = now;
  receivedAtLast_ = received;
  return rate;
}

bool RateMeter::Due() const {
  return clock_.Now() - last_ > kMeasure;
}

double RateMeter::Average(std::int64_t received) const {
  const double seconds = Seconds(clock_.Now() - start_);
  return seconds > 0 ? static_cast<double>(received) / seconds : 0;
}

}  // namespace engine
