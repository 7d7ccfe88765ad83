#pragma once
#include <functional>

namespace engine {

// Runs work on the user-interface thread, for a worker that must not touch controls itself.
class UiThread {
 public:
  virtual ~UiThread() = default;
  // Runs fn on the user-interface thread and returns when it has finished.
  virtual void Synchronize(const std::function<void()>& fn) = 0;
  // Hands fn to the user-interface thread and returns at once.
  virtual void Queue(std::function<void()> fn) = 0;
};

}  // namespace engine
