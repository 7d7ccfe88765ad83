#pragma once
// A user-interface thread without a toolkit: the thread that calls ProcessUntil (or Run) runs the
// calls. Headless mode runs it on the main thread; tests run it on a thread of their own.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/UiThread.h"

namespace engine {

class EventLoopUiThread final : public UiThread {
 public:
  // The calling thread becomes the user-interface thread.
  EventLoopUiThread();

  void Synchronize(const std::function<void()>& fn) override;
  void Queue(std::function<void()> fn) override;
  void ProcessUntil(const std::function<bool()>& done) override;

  // Makes the calling thread the user-interface thread (for a loop started on another thread).
  void AdoptCurrentThread();
  // Runs calls until Quit.
  void Run();
  void Quit();

 private:
  bool OnUiThread() const;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> calls_;
  std::thread::id uiThread_;
  bool quit_ = false;
};

}  // namespace engine
