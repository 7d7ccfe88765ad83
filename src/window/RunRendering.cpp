// The foreground window draws the state its update run hands over: each control where the state
// changed, in the order the controls have always been set (the status before the bars, so that
// what the bars show belongs to the status beside them; the taskbar's value read back from the
// total bar once its position is set, before its maximum).

#include <utility>

#include "engine/run/ProblemText.h"
#include "engine/run/RunStateText.h"
#include "window/MainWnd.h"

namespace window {

void TMainForm::ApplyFields(const engine::RunState& state) {
  const engine::RunState before = std::exchange(applied_, state);
  if (state.progressShown != before.progressShown) {
    downloadStatus->SetVisible(state.progressShown);
    speedStatus->SetVisible(state.progressShown);
  }
  if (state.status.tag != before.status.tag) {
    lblStatus->SetTag(state.status.tag);
  }
  if (state.status.shown != before.status.shown ||
      state.status.argument != before.status.argument) {
    // In the language the window has now: the player may have switched it while the state was
    // on its way.
    lblStatus->SetCaption(engine::StatusText(messages, state.status));
  }
  if (state.file.done != before.file.done) {
    file_progress->SetPosition(state.file.done);
  }
  if (state.file.total != before.file.total) {
    file_progress->SetMax(state.file.total);
  }
  if (state.overall.done != before.overall.done) {
    total_progress->SetPosition(state.overall.done);
    if (taskbar != nullptr) {
      taskbar->SetProgressValue(total_progress->Position(), total_progress->Max());
    }
  }
  if (state.overall.total != before.overall.total) {
    total_progress->SetMax(state.overall.total);
  }
  if (const auto text = engine::DownloadCaption(state); text != engine::DownloadCaption(before)) {
    downloadStatus->SetCaption(text);
  }
  if (const auto text = engine::SpeedCaption(state); text != engine::SpeedCaption(before)) {
    speedStatus->SetCaption(text);
  }
  if (state.taskbarProgress != before.taskbarProgress && taskbar != nullptr) {
    taskbar->SetProgressState(state.taskbarProgress ? Taskbar::State::Normal
                                                    : Taskbar::State::NoProgress);
  }
  if (state.buttonsEnabled != before.buttonsEnabled) {
    StartBtn->SetEnabled(state.buttonsEnabled);
    FullCheckBtn->SetEnabled(state.buttonsEnabled);
  }
}

void TMainForm::ShowProblem(const engine::RunProblem& problem) {
  engine::ShowProblem(*environment_.dialogs, problem, messages, Product());
}

void TMainForm::RecordProblem(const engine::RunProblem& problem) {
  engine::RecordProblem(*environment_.dialogs, problem, messages, Product());
}

}  // namespace window
