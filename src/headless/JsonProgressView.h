#pragma once
// The terminal mode for scripts (--progress=json): what the run shows becomes JSON events
// (JsonEvents) on stdout instead of lines and a bar. Every new status is a "status" event; while
// the list is fetched, the files are checked or the files are downloaded, the bars become
// "progress" events: at most one a tenth of a second, but each phase's first at once and its last
// (when it was not reported yet) as the phase ends, so that a script sees where each phase began
// and ended; and at least one a second while a phase is under way, even when nothing moves (a
// server that stalls), so that a script can tell a slow run from a hung launcher.

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include "engine/formats/Messages.h"
#include "headless/JsonEvents.h"
#include "headless/TerminalFrontEnd.h"

namespace headless {

class JsonProgressView final : public TerminalFrontEnd {
 public:
  // `messages` is the list the run takes its status texts from.
  JsonProgressView(JsonEvents& events, const engine::MessageList& messages,
                   std::u16string applicationTitle, engine::Dialogs& dialogs)
      : TerminalFrontEnd(messages, std::move(applicationTitle), dialogs), events_(events) {}

  // A progress event when a phase is under way and no event went out for a second.
  void Tick(std::chrono::steady_clock::time_point now) override;

 private:
  // The phases a script hears of (docs/progress-json.md): the signature file counts as the list,
  // the launcher's own new version as a download. A phase is under way while the status shows
  // its message.
  enum class Phase { None, List, Check, Download };
  static Phase PhaseOf(const engine::RunState& state);

  void Render(const engine::RunState& before, const engine::RunState& now) override;
  void ReportProgress(const engine::RunState& state, std::chrono::steady_clock::time_point now);
  // Bytes a second over about the last second of this phase.
  std::int64_t Rate(std::chrono::steady_clock::time_point now, std::int64_t received);

  JsonEvents& events_;
  std::u16string lastStatus_;
  Phase phase_ = Phase::None;
  bool phaseReported_ = false;
  bool heldBack_ = false;  // a change of the bars has not been reported
  std::chrono::steady_clock::time_point lastReport_{};
  std::deque<std::pair<std::chrono::steady_clock::time_point, std::int64_t>> samples_;
};

}  // namespace headless
