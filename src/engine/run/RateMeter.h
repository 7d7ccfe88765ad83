#pragma once
// The speed the speed label shows: the bytes of the last second or so, measured anew once a
// second has passed, so that a stall shows as the speed falling to nothing instead of the last
// rate staying for as long as it lasts.

#include <cstdint>
#include <optional>

#include "engine/run/Clock.h"

namespace engine {

class RateMeter {
 public:
  explicit RateMeter(const Clock& clock) : clock_(clock) {}

  // A measure begins now, at `received` bytes.
  void Restart(std::int64_t received = 0);
  // `received` bytes in all: the rate since the last measure once more than a second has passed
  // (and a new measure begins), else none.
  std::optional<double> Sample(std::int64_t received);
  // More than a second has passed since the last measure.
  bool Due() const;
  // Bytes a second since the restart.
  double Average(std::int64_t received) const;

 private:
  const Clock& clock_;
  Clock::TimePoint start_{};
  Clock::TimePoint last_{};
  std::int64_t receivedAtLast_ = 0;
};

}  // namespace engine
