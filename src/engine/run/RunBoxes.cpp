/*
 * Decides whether a problem gets its box now, joins a summary for later, or goes to the log alone.
 * Show counts boxes per group under the mutex and keeps the overflow there, which ShowHeld drains.
 * Boxes and log records reach the view through the window, with the mutex released.
 */
#include "engine/run/RunBoxes.h"

#include <utility>

namespace engine {

// The caller holds mutex_ and uses the pointer only until it unlocks, since a later emplace_back
// may move the groups.
RunBoxes::Group* RunBoxes::GroupOf(const RunProblem& problem) {
  using Kind = RunProblem::Kind;
  if (problem.kind != Kind::DigestMismatch && problem.kind != Kind::FailedTransfer &&
      problem.kind != Kind::FileFailed) {
    return nullptr;
  }
  const std::int64_t code = problem.kind == Kind::FileFailed ? problem.code : 0;
  for (Group& group : groups_) {
    if (group.kind == problem.kind && group.code == code) {
      return &group;
    }
  }
  return &groups_.emplace_back(Group{problem.kind, code, 0, std::nullopt});
}

void RunBoxes::Record(const RunProblem& problem) {
  window_.Post([view = &view_, problem] { view->RecordProblem(problem); });
}

void RunBoxes::Show(const RunProblem& problem) {
  if (stop_.stop_requested()) {
    Record(problem);
    return;
  }
  if (view_.BoxesWait()) {
    std::unique_lock lock(mutex_);
    if (Group* group = GroupOf(problem); group != nullptr) {
      if (group->shown < kShownOfAKind) {
        ++group->shown;
      } else {
        // Of five failures of one kind, two show, the third is kept whole, and the fourth and
        // fifth add only their paths.
        if (!group->held) {
          group->held = problem;
        } else {
          group->held->morePaths.push_back(problem.path);
        }
        lock.unlock();
        Record(problem);
        return;
      }
    }
  }
  window_.Settle();
  window_.Sync([this, &problem] { view_.ShowProblem(problem); });
}

void RunBoxes::ShowHeld() {
  std::vector<RunProblem> summaries;
  {
    const std::lock_guard lock(mutex_);
    for (Group& group : groups_) {
      if (group.held) {
        // Emptying the group keeps a second call from showing the same summary again.
        summaries.push_back(*std::exchange(group.held, std::nullopt));
      }
    }
  }
  for (const RunProblem& summary : summaries) {
    if (stop_.stop_requested()) {
      return;  // each held box is in the support log already
    }
    window_.Settle();
    window_.Sync([this, &summary] { view_.ShowProblem(summary); });
  }
}

}  // namespace engine
