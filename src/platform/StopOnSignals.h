#pragma once
// SIGINT, SIGTERM and SIGHUP (Ctrl-C, a logout or systemd, a closed terminal) stop the launcher
// the way closing its window does: the update run removes its temporary files and ends within
// moments, and the process ends with its own exit code instead of being killed half-way.
//
// The signals are blocked in every thread, so that none of them is ever interrupted or killed
// half-way, and one thread waits for them. A stop that comes before anyone can act on it (the
// window or the run does not exist yet) is remembered and acted on as soon as they do.

#include <atomic>
#include <csignal>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

class StopOnSignals {
 public:
  // Made first thing in main(), before any other thread: every thread made after it inherits the
  // blocked signals, and no signal takes its default action from then on. SIGPIPE is ignored
  // too: a reader that went away shows as a failed write, which the writer handles.
  StopOnSignals();
  ~StopOnSignals();
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

  // What a stop does from now on (nullptr: nothing, the stop is only remembered). It runs on
  // the waiting thread, or on the thread that called RequestStop; when a stop came already, it
  // runs at once on the caller's thread. Once this returns, the previous function is not
  // running and never runs again.
  void OnStop(std::function<void()> stop);

  // A stop the program asks for itself (nobody reads its output any more): as a signal.
  void RequestStop();

  // Whether a stop came.
  bool Requested() const { return requested_; }

 private:
  void Stop();

  std::mutex mutex_;
  std::function<void()> stop_;  // under mutex_
  sigset_t signals_{};
  sigset_t previous_{};
  struct sigaction previousPipe_ {};
  std::atomic<bool> requested_{false};
  std::atomic<bool> ending_{false};
  std::thread waiter_;
};

}  // namespace platform
