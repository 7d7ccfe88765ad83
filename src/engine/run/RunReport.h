#pragma once
// What a run's phases tell its front end: the run's state (Fields, handed over by ApplyFields),
// its status messages, and its problems, each one waited for until the player closed its box.
// The time spent waiting for the front end does not count as the server's (the active clock
// stands still meanwhile).

#include <functional>
#include <string>

#include "engine/formats/Messages.h"
#include "engine/run/Clock.h"
#include "engine/run/Fields.h"
#include "engine/run/RunBoxes.h"
#include "engine/run/RunProblem.h"
#include "engine/run/RunState.h"
#include "engine/run/RunView.h"
#include "engine/run/WindowCalls.h"

namespace engine {

class RunReport {
 public:
  // The state continues from what `view` shows. Made on the user-interface thread.
  RunReport(RunView& view, const MessageList& messages, WindowCalls& window, RunBoxes& boxes,
            ActiveClock& clock);

  // The run's state; only the run's thread touches it.
  Fields fields;

  // Hands the state to the front end without waiting for it.
  void ApplyFields();
  // The same, waiting until the front end has applied it.
  void SyncFields();
  // Runs fn on the front end's thread after everything handed over before, and waits for it.
  void Sync(const std::function<void()>& fn);
  // Tells the player of a problem and waits until its box was closed. The first that fails the
  // run is also the outcome's problem.
  void Box(const RunProblem& problem);

  // Status message `message` (negative: followed by `trailing`). A message the list does not
  // hold raises the list's index error here, on the run's thread.
  void ShowStatus(int message, const std::u16string& trailing = {});
  void ClearStatus() { fields.ClearStatus(); }
  // A new stretch of the run: what its download label speaks of starts anew.
  void EnterPhase(RunPhase phase);
  // Whether the status changed since the front end was last handed the state.
  bool StatusChangedSinceApply() const { return fields.status != appliedStatus_; }

  // The failed-transfer report: the status records message 3, the "Unable to download..." box
  // names the entry (nothing for the list) with what went wrong, then the status shows it.
  void ReportFailedTransfer(const std::u16string& path, const std::u16string& details,
                            const std::string& address = {});
  // Status message 3 after a failure that was explained already.
  void ReportFailedRun();
  // The run's end steps: labels hidden, bars full, no taskbar progress, buttons back.
  void EndSteps();

  RunView& View() { return view_; }
  const MessageList& Messages() const { return messages_; }
  WindowCalls& Window() { return window_; }
  RunBoxes& Boxes() { return boxes_; }

 private:
  RunView& view_;
  const MessageList& messages_;
  WindowCalls& window_;
  RunBoxes& boxes_;
  ActiveClock& clock_;
  StatusLine appliedStatus_;  // the status as the last apply handed it over
};

}  // namespace engine
