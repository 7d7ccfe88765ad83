#pragma once
#include <functional>

namespace engine {

// Runs work on the user-interface thread, for a worker that must not touch controls itself.
// Synchronize and Queue share one queue, so calls run in the order they were made.
class UiThread {
 public:
  virtual ~UiThread() = default;
  // Runs fn on the user-interface thread and returns when it has finished. Called on the
  // user-interface thread itself, it runs fn at once.
  virtual void Synchronize(const std::function<void()>& fn) = 0;
  // Hands fn to the user-interface thread and returns at once.
  virtual void Queue(std::function<void()> fn) = 0;
  // Runs the calls that workers hand over until done() holds. On the user-interface thread this
  // is how it waits for a worker without blocking the worker's Synchronize; elsewhere it only
  // waits.
  virtual void ProcessUntil(const std::function<bool()>& done) = 0;
};

}  // namespace engine
