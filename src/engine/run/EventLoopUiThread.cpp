/*
 * Functions go into a locked queue, and the constructing thread runs them, oldest first, while it
 * waits in ProcessUntil. Synchronize queues too, then waits for the call's end and rethrows its
 * exception. It therefore returns to another thread only if the constructing one keeps pumping.
 */
#include "engine/run/EventLoopUiThread.h"

#include <chrono>

namespace engine {

EventLoopUiThread::EventLoopUiThread() : uiThread_(std::this_thread::get_id()) {}

bool EventLoopUiThread::OnUiThread() const {
  return std::this_thread::get_id() == uiThread_;
}

void EventLoopUiThread::Synchronize(const std::function<void()>& fn) {
  // Queued from this thread, the call would wait for a loop that this very wait holds up.
  if (OnUiThread()) {
    fn();
    return;
  }
  std::mutex doneMutex;
  std::condition_variable doneWake;
  bool done = false;
  std::exception_ptr failure;
  Queue([&] {
    try {
      fn();
    } catch (...) {
      failure = std::current_exception();
    }
    // Notifying under the lock keeps the waiter from returning, and destroying these locals,
    // before notify_one is through.
    std::lock_guard lock(doneMutex);
    done = true;
    doneWake.notify_one();
  });
  std::unique_lock lock(doneMutex);
  doneWake.wait(lock, [&] { return done; });
  if (failure) {
    std::rethrow_exception(failure);
  }
}

void EventLoopUiThread::Queue(std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(fn));
  }
  wake_.notify_all();
}

void EventLoopUiThread::ProcessUntil(const std::function<bool()>& done) {
  const bool onUi = OnUiThread();
  std::unique_lock lock(mutex_);
  for (;;) {
    while (onUi && !calls_.empty()) {
      auto call = std::move(calls_.front());
      calls_.pop_front();
      lock.unlock();
      call();
      lock.lock();
    }
    // done runs with mutex_ held, so it must not call Queue.
    if (done()) {
      return;
    }
    // A worker that finishes does not post a call; look again now and then.
    wake_.wait_for(lock, std::chrono::milliseconds(20));
  }
}

}  // namespace engine
