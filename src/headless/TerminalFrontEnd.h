#pragma once
// A front end of the terminal mode: a bar and status lines for people (ConsoleView), or JSON
// lines for scripts (JsonProgressView). Each renders what changed between the state it applied
// before and the one the run hands over now.

#include <chrono>
#include <utility>

#include <string>

#include "engine/formats/Dialogs.h"
#include "engine/formats/Messages.h"
#include "engine/run/ProblemText.h"
#include "engine/run/RunState.h"
#include "engine/run/RunView.h"

namespace headless {

class TerminalFrontEnd : public engine::RunView {
 public:
  // `messages` is the list the run takes its texts from; `applicationTitle` the caption of the
  // standard error report; `dialogs` where boxes go.
  TerminalFrontEnd(const engine::MessageList& messages, std::u16string applicationTitle,
                   engine::Dialogs& dialogs)
      : messages_(messages), applicationTitle_(std::move(applicationTitle)), dialogs_(dialogs) {}
  TerminalFrontEnd(const TerminalFrontEnd&) = delete;
  TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;

  void ApplyFields(const engine::RunState& state) final {
    const engine::RunState before = std::exchange(applied_, state);
    Render(before, applied_);
  }
  const engine::RunState& Applied() const final { return applied_; }
  // A box is a "caption: text" line on stderr, or an error event.
  void ShowProblem(const engine::RunProblem& problem) final {
    engine::ShowProblem(dialogs_, problem, messages_, applicationTitle_);
  }
  void RecordProblem(const engine::RunProblem& problem) final {
    engine::RecordProblem(dialogs_, problem, messages_, applicationTitle_);
  }
  bool BoxesWait() const final { return dialogs_.WaitsForThePlayer(); }
  // Nothing to wait for in a terminal: the check's bar moves with the entries taken.
  bool WaitsBeforeEachHash() const final { return false; }

  // Now and then while the run goes on (every tenth of a second or so), on the user-interface
  // thread.
  virtual void Tick(std::chrono::steady_clock::time_point now) { (void)now; }
  // The run has ended: nothing is left half-drawn.
  virtual void Finish() {}

 protected:
  virtual void Render(const engine::RunState& before, const engine::RunState& now) = 0;

  const engine::MessageList& messages_;

 private:
  std::u16string applicationTitle_;
  engine::Dialogs& dialogs_;
  engine::RunState applied_;
};

}  // namespace headless
