#include "engine/run/WindowCalls.h"

#include <utility>

namespace engine {

void WindowCalls::Begin() {
  ui_.Queue([this] {
    // The window's loop runs: what was held goes behind what the window queued meanwhile.
    const std::lock_guard lock(mutex_);
    loopRunning_ = true;
    for (auto& fn : std::exchange(held_, {})) {
      QueueLocked(std::move(fn));
    }
  });
}

void WindowCalls::QueueLocked(std::function<void()> fn) {
  ++notTaken_;
  ui_.Queue([this, fn = std::move(fn)] {
    // Nobody waits for a posted call to report its failure to: one that fails (out of memory in
    // a caption) leaves the window as it was rather than ending the program.
    try {
      fn();
    } catch (...) {
    }
    --notTaken_;
  });
}

void WindowCalls::Post(std::function<void()> fn) {
  {
    const std::lock_guard lock(mutex_);
    if (!loopRunning_ && held_.size() < kMostNotTaken) {
      held_.push_back(std::move(fn));
      return;
    }
    if (loopRunning_ && notTaken_.load() < kMostNotTaken) {
      QueueLocked(std::move(fn));
      return;
    }
  }
  Sync(fn);
}

void WindowCalls::Settle() {
  bool running = false;
  {
    const std::lock_guard lock(mutex_);
    running = loopRunning_;
  }
  if (!running) {
    ui_.Synchronize([] {});  // behind the mark of Begin: once it ran, the loop runs
  }
}

void WindowCalls::Sync(const std::function<void()>& fn) {
  Settle();
  ui_.Synchronize(fn);
}

}  // namespace engine
