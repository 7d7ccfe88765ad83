#pragma once
// The taskbar button's progress display. The window holds a pointer that may be null (none).

#include <cstdint>

namespace window {

class Taskbar {
 public:
  enum class State { NoProgress, Normal };
  virtual ~Taskbar() = default;
  virtual void SetProgressState(State state) = 0;
  virtual void SetProgressValue(std::int64_t completed, std::int64_t total) = 0;
};

}  // namespace window
