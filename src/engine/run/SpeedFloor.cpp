#include "engine/run/SpeedFloor.h"

namespace engine {

SpeedFloor::SpeedFloor(double bytesPerSecond, std::chrono::nanoseconds window)
    : bytesPerSecond_(bytesPerSecond), window_(window) {}

bool SpeedFloor::Sample(std::chrono::nanoseconds active, std::int64_t bytes) {
  // Samples closer together than a sixtieth of the window add nothing but memory.
  if (samples_.empty() || active - samples_.back().first >= window_ / 60) {
    samples_.emplace_back(active, bytes);
  }
  // Keep the newest sample that is at least a window old: the window is measured from it.
  const auto windowStart = active - window_;
  while (samples_.size() > 1 && samples_[1].first <= windowStart) {
    samples_.pop_front();
  }
  const auto& [since, bytesThen] = samples_.front();
  if (since > windowStart || bytesPerSecond_ <= 0) {
    return true;  // not a whole window yet
  }
  const double seconds = std::chrono::duration<double>(active - since).count();
  return static_cast<double>(bytes - bytesThen) >= bytesPerSecond_ * seconds;
}

double EffectiveSpeedFloor(double floorBytesPerSecond, std::int64_t speedLimitBytesPerSecond) {
  if (speedLimitBytesPerSecond > 0 &&
      static_cast<double>(speedLimitBytesPerSecond) < floorBytesPerSecond) {
    return static_cast<double>(speedLimitBytesPerSecond) / 2;
  }
  return floorBytesPerSecond;
}

}  // namespace engine
