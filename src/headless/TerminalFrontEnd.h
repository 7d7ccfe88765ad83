#pragma once
// A front end of the terminal mode: a bar and status lines for people (ConsoleView), or JSON
// lines for scripts (JsonProgressView). Each renders what changed between the state it applied
// before and the one the run hands over now.

#include <chrono>
#include <utility>

#include "engine/run/RunState.h"
#include "engine/run/RunView.h"

namespace headless {

class TerminalFrontEnd : public engine::RunView {
 public:
  TerminalFrontEnd() = default;
  TerminalFrontEnd(const TerminalFrontEnd&) = delete;
  TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;

  void ApplyFields(const engine::RunState& state) final {
    const engine::RunState before = std::exchange(applied_, state);
    Render(before, applied_);
  }
  const engine::RunState& Applied() const final { return applied_; }

  // Now and then while the run goes on (every tenth of a second or so), on the user-interface
  // thread.
  virtual void Tick(std::chrono::steady_clock::time_point now) { (void)now; }
  // The run has ended: nothing is left half-drawn.
  virtual void Finish() {}

 protected:
  virtual void Render(const engine::RunState& before, const engine::RunState& now) = 0;

 private:
  engine::RunState applied_;
};

}  // namespace headless
