#pragma once
// Time as the run's mechanisms see it. The speed floor, the speed limit and the rate take their
// clock from the caller: the run gives them its active time, tests a clock they move themselves.

#include <chrono>
#include <mutex>

namespace engine {

class Clock {
 public:
  using Duration = std::chrono::nanoseconds;
  using TimePoint = std::chrono::time_point<std::chrono::steady_clock, Duration>;

  virtual ~Clock() = default;
  virtual TimePoint Now() const = 0;
  // Waits `duration` of this clock's time.
  virtual void SleepFor(Duration duration) = 0;
};

// The machine's monotonic clock.
class SteadyClock final : public Clock {
 public:
  TimePoint Now() const override;
  void SleepFor(Duration duration) override;
};

// A run's active time: another clock less the time the run spent waiting for its front end (a
// box the player has not closed yet is no time the server had). Safe from any thread.
class ActiveClock final : public Clock {
 public:
  explicit ActiveClock(Clock& clock) : clock_(clock) {}
  TimePoint Now() const override;
  void SleepFor(Duration duration) override { clock_.SleepFor(duration); }

  // While one exists, the time does not count.
  class Pause {
   public:
    explicit Pause(ActiveClock& clock) : clock_(clock), start_(clock.clock_.Now()) {}
    ~Pause() { clock_.Paused(clock_.clock_.Now() - start_); }
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;

   private:
    ActiveClock& clock_;
    TimePoint start_;
  };

 private:
  void Paused(Duration duration);

  Clock& clock_;
  mutable std::mutex mutex_;
  Duration paused_{0};
};

}  // namespace engine
