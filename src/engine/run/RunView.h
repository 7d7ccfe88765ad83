#pragma once
// A front end of update runs: the window, the terminal's lines or bar, the JSON view, a test.
// The run tells it where it stands and leaves the rest to it: what to draw or write, in which
// language, how often.

#include "engine/run/RunState.h"

namespace engine {

class RunView {
 public:
  virtual ~RunView() = default;
  // The run's state after an apply, on the user-interface thread, in the order the applies were
  // made. The front end shows what changed since the state before.
  virtual void ApplyFields(const RunState& state) = 0;
  // The state the front end applied last (before any run, what it shows by design). A new run
  // continues from it, on the user-interface thread.
  virtual const RunState& Applied() const = 0;
};

}  // namespace engine
