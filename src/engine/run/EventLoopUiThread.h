#pragma once
// A user-interface thread without a toolkit: the thread that made it runs the calls while it
// waits in ProcessUntil. Headless mode and the tests run it on their main thread.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/run/UiThread.h"

namespace engine {

class EventLoopUiThread final : public UiThread {
 public:
  // The calling thread becomes the user-interface thread.
  EventLoopUiThread();

  void Synchronize(const std::function<void()>& fn) override;
  void Queue(std::function<void()> fn) override;
  void ProcessUntil(const std::function<bool()>& done) override;

 private:
  bool OnUiThread() const;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> calls_;
  std::thread::id uiThread_;
};

}  // namespace engine
