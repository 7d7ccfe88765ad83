#include "engine/run/RunReport.h"

#include <utility>

namespace engine {

RunReport::RunReport(RunView& view, const MessageList& messages, WindowCalls& window,
                     RunBoxes& boxes, ActiveClock& clock)
    : fields(view.Applied()),
      view_(view),
      messages_(messages),
      window_(window),
      boxes_(boxes),
      clock_(clock),
      appliedStatus_(fields.status) {
  fields.outcome = RunOutcome::Running;
}

void RunReport::ApplyFields() {
  // The run goes on while the front end shows what it was handed: waiting for each repaint held
  // the transfer up by a fifth of a millisecond every time.
  appliedStatus_ = fields.status;
  window_.Post([view = &view_, state = RunState(fields)] { view->ApplyFields(state); });
}

void RunReport::SyncFields() {
  appliedStatus_ = fields.status;
  Sync([this, state = RunState(fields)] { view_.ApplyFields(state); });
}

void RunReport::Sync(const std::function<void()>& fn) {
  const ActiveClock::Pause waiting(clock_);
  window_.Sync(fn);
}

void RunReport::Box(const RunProblem& problem) {
  using Kind = RunProblem::Kind;
  if (!fields.problem && problem.kind != Kind::ReplacedAgain && problem.kind != Kind::NameTooLong) {
    fields.problem = problem;
  }
  const ActiveClock::Pause waiting(clock_);
  boxes_.Show(problem);
}

void RunReport::ShowStatus(int message, const std::u16string& trailing) {
  // The list's index error belongs to the run, as it always has: a table without the message
  // fails the run here, not the front end that renders it.
  (void)messages_[message < 0 ? -message : message];
  fields.SetStatus(message, message < 0 ? trailing : std::u16string());
}

void RunReport::EnterPhase(RunPhase phase) {
  fields.phase = phase;
  fields.bytes.reset();
}

void RunReport::ReportFailedTransfer(const std::u16string& path, const std::u16string& details,
                                     const std::string& address) {
  // The status records message 3 before the box, and shows it once the box is closed.
  fields.status.tag = kMsgCouldNotUpdate;
  SyncFields();
  RunProblem problem;
  problem.kind = RunProblem::Kind::FailedTransfer;
  problem.path = path;
  problem.address = address;
  problem.detail = details;
  Box(problem);
  ShowStatus(kMsgCouldNotUpdate);
  ApplyFields();
}

void RunReport::ReportFailedRun() {
  ShowStatus(kMsgCouldNotUpdate);
  ApplyFields();
}

void RunReport::EndSteps() {
  EnterPhase(RunPhase::Done);
  fields.progressShown = false;
  fields.SetFileMax(1).SetFilePosition(1).SetTotalMax(1).SetTotalPosition(1);
  fields.rate.reset();
  fields.taskbarProgress = false;
  fields.buttonsEnabled = true;
  ApplyFields();
}

}  // namespace engine
