#pragma once
// The calls a run hands to the window's thread, in the order they are made, from the run's thread
// and its checkers alike.
//
// A posted call does not wait for the window: the run goes on while the window repaints. Posted
// calls are held until the window's event loop has begun, so that they come after what the window
// queued for itself while it was being built (a run may start, and even end, before that). Past a
// bound of calls not yet taken, Post waits, so that a window that is stuck holds the run instead
// of a queue that grows without end.

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "engine/run/UiThread.h"

namespace engine {

class WindowCalls {
 public:
  explicit WindowCalls(UiThread& ui) : ui_(ui) {}
  WindowCalls(const WindowCalls&) = delete;
  WindowCalls& operator=(const WindowCalls&) = delete;

  // Once, before any other call: marks, in the window's queue, where the run began.
  void Begin();
  void Post(std::function<void()> fn);
  // Runs fn on the window's thread after everything handed over before, and waits for it.
  void Sync(const std::function<void()>& fn);
  // Before something reaches the window another way (a dialog): what was handed over goes first.
  // Waits only until the window's loop runs (the held calls are then queued).
  void Settle();
  // Waits until every call handed over has run; the object may go after that.
  void Drain() {
    Sync([] {});
  }

 private:
  static constexpr int kMostNotTaken = 256;

  void QueueLocked(std::function<void()> fn);  // mutex_ held

  UiThread& ui_;
  std::mutex mutex_;
  bool loopRunning_ = false;                 // under mutex_
  std::vector<std::function<void()>> held_;  // under mutex_
  std::atomic<int> notTaken_{0};
};

}  // namespace engine
