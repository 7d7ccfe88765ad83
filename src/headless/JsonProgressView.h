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
#include "engine/run/UiThread.h"
#include "headless/ConsoleControls.h"
#include "headless/JsonEvents.h"

namespace headless {

class JsonProgressView final : public TerminalFrontEnd {
 public:
  // `messages` is the list the run takes its status texts from; `ui` is the thread that the
  // controls are changed on.
  JsonProgressView(JsonEvents& events, const engine::MessageList& messages, engine::UiThread& ui)
      : events_(events), messages_(messages), ui_(ui) {}

  // A progress event when a phase is under way and no event went out for a second.
  void Tick(std::chrono::steady_clock::time_point now) override;

 private:
  enum class Phase { None, List, Check, Download };

  void StatusChanged() override;
  void ProgressTextChanged() override {}
  void BarChanged() override;

  // After the change of the bars that called for it has been applied whole (a run sets a bar's
  // position and maximum one after the other).
  void ProgressSettled();
  void ReportProgress(std::chrono::steady_clock::time_point now);
  // Bytes a second over about the last second of this phase.
  std::int64_t Rate(std::chrono::steady_clock::time_point now, std::int64_t received);

  JsonEvents& events_;
  const engine::MessageList& messages_;
  engine::UiThread& ui_;
  bool settling_ = false;  // ProgressSettled is queued
  std::u16string lastStatus_;
  Phase phase_ = Phase::None;
  std::string path_;  // the file the phase is at, UTF-8
  bool phaseReported_ = false;
  bool heldBack_ = false;  // a change of the bars has not been reported
  std::chrono::steady_clock::time_point lastReport_{};
  std::deque<std::pair<std::chrono::steady_clock::time_point, std::int64_t>> samples_;
};

}  // namespace headless
