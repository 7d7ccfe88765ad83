#pragma once
// A front end of update runs: the window, the terminal's lines or bar, the JSON view, a test.
// The run tells it where it stands and leaves the rest to it: what to draw or write, in which
// language, how often.

#include "engine/run/RunProblem.h"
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

  // A problem the player must hear of, on the user-interface thread: its box (the run waits
  // until it was closed), in the support log too.
  virtual void ShowProblem(const RunProblem& problem) = 0;
  // A problem held back so that one box speaks for several (RunBoxes): the support log only.
  virtual void RecordProblem(const RunProblem& problem) = 0;
  // Whether the front end's boxes wait for the player (a window's do; a terminal's lines do
  // not). From any thread.
  virtual bool BoxesWait() const = 0;
  // Whether the checkers hand the front end their place before each file they hash, and wait
  // until it showed it (the window's way). Without, the check's bar moves with the entries the
  // checkers take, a thousand times at most, and hashing never waits. From any thread.
  virtual bool WaitsBeforeEachHash() const { return true; }
};

}  // namespace engine
