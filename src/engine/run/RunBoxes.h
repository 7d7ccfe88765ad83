#pragma once
// The one way a run and its checkers tell the player of a problem: its front end shows the box
// (and the run waits until the player has closed it), after everything the run handed over
// before.
//
// A run can meet the same failure again and again (a publish that lands mid-run gives hundreds of
// "Hashes mismatch!", a hostile server thousands), and a player would have to close every box.
// Of each kind of problem that names a file, the first two of a run show as they always have; the
// rest of that kind are held back (each still goes to the support log) and shown as one box when
// the run ends, which names the first held path "and N more" and lists them all. The kinds: a
// digest mismatch, a failed transfer, and a file error, one kind for each system error code.
// Other problems always show. Only boxes that wait for the player are held: a terminal prints
// every box as its line, and the JSON view gives one event for every failure.
//
// A run that was asked to stop shows no more boxes (each still goes to the support log): a box
// would hold the stop up until the player closed it.

#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

#include "engine/run/RunProblem.h"
#include "engine/run/RunView.h"
#include "engine/run/WindowCalls.h"

namespace engine {

class RunBoxes {
 public:
  // Boxes of kinds shown this often in a run before the rest are held.
  static constexpr int kShownOfAKind = 2;

  // `stop` is the run's; `window` carries the calls to `view`.
  RunBoxes(std::stop_token stop, WindowCalls& window, RunView& view)
      : stop_(std::move(stop)), window_(window), view_(view) {}

  // Shows the problem's box and returns once it was closed, or holds it back. From any of the
  // run's threads.
  void Show(const RunProblem& problem);
  // At the run's end: one box for each kind that held boxes back, in the order the kinds first
  // came.
  void ShowHeld();

 private:
  struct Group {
    RunProblem::Kind kind;
    std::int64_t code;  // the system error code of a file error
    int shown = 0;
    std::optional<RunProblem> held;  // the first held, with the paths of the others
  };

  // The problem's group (made when it is the first of its kind), or null when it is of no kind.
  Group* GroupOf(const RunProblem& problem);
  void Record(const RunProblem& problem);

  std::stop_token stop_;
  WindowCalls& window_;
  RunView& view_;
  std::mutex mutex_;
  std::vector<Group> groups_;  // under mutex_; a handful at most
};

}  // namespace engine
