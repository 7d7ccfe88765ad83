#pragma once
// Ctrl-C and SIGTERM in the terminal mode stop the update run the way closing the window does:
// the run removes its temporary files and ends within moments. The signals are blocked in every
// thread (so that none of them is interrupted half-way) and one thread waits for them.

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

namespace headless {

class StopOnSignals {
 public:
  // Must be made before any other thread, so that every thread inherits the blocked signals.
  // `stop` runs on the waiting thread for each signal that arrives.
  explicit StopOnSignals(std::function<void()> stop);
  ~StopOnSignals();
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

  // Whether a signal arrived.
  bool Received() const { return received_; }

 private:
  std::function<void()> stop_;
  sigset_t signals_{};
  sigset_t previous_{};
  std::atomic<bool> received_{false};
  std::atomic<bool> ending_{false};
  std::thread waiter_;
};

}  // namespace headless
