/*
 * Turns run states into status and progress events. Render settles the phase first, then the
 * status text, then the bars, and spaces progress out within a phase; Tick repeats progress when
 * nothing has been written for a while. Both go through ReportProgress, which restarts the
 * interval, drops the held-back mark and feeds the rate. The samples belong to one phase and are
 * cleared when it changes.
 */
#include "headless/JsonProgressView.h"

#include <algorithm>

#include "engine/formats/Text.h"
#include "engine/run/RunStateText.h"

namespace headless {
namespace {

constexpr auto kReportInterval = std::chrono::milliseconds(100);
constexpr auto kMostSilence = std::chrono::seconds(1);
constexpr auto kRateWindow = std::chrono::seconds(1);

// Indexed by the value of Phase, so the names must stay in the order of that enumeration.
const char* PhaseName(int phase) {
  static const char* const names[] = {"", "list", "check", "download"};
  return names[phase];
}

}  // namespace

// A run phase counts only while its own message is the one shown; otherwise the result is None and
// the bars go unreported.
JsonProgressView::Phase JsonProgressView::PhaseOf(const engine::RunState& state) {
  switch (state.phase) {
    case engine::RunPhase::List:
    case engine::RunPhase::Signature:
      return state.status.shown == engine::kMsgDownloadingList ? Phase::List : Phase::None;
    case engine::RunPhase::Check:
      return state.status.shown == engine::kMsgCheckingFiles ? Phase::Check : Phase::None;
    case engine::RunPhase::Self:
    case engine::RunPhase::Download:
      return state.status.shown == -engine::kMsgDownloading ? Phase::Download : Phase::None;
    case engine::RunPhase::None:
    case engine::RunPhase::Done:
      break;
  }
  return Phase::None;
}

void JsonProgressView::Render(const engine::RunState& before, const engine::RunState& now) {
  const auto time = std::chrono::steady_clock::now();
  const Phase phase = PhaseOf(now);
  if (phase != phase_) {
    // A change of the bars held back is reported now, with the bars where the phase ended.
    if (phase_ != Phase::None && heldBack_) {
      // Must run before phase_ changes, since ReportProgress takes the event's name, path and rate
      // from it.
      ReportProgress(before, time);
    }
    phase_ = phase;
    // Lets the new phase's first change of the bars out without waiting for the interval.
    phaseReported_ = false;
    heldBack_ = false;
    samples_.clear();
  }
  if (const std::u16string text = engine::StatusText(messages_, now.status);
      !text.empty() && text != lastStatus_) {
    events_.Status(engine::Utf16ToUtf8(text));
  }
  // Stored even when empty, so a text that returns after an empty one is reported again.
  lastStatus_ = engine::StatusText(messages_, now.status);
  if (phase_ == Phase::None || now.overall == before.overall) {
    return;
  }
  // With changes at 0, 40 and 120 ms, the first and third are sent and the second is only marked
  // as held back.
  if (phaseReported_ && time - lastReport_ < kReportInterval) {
    heldBack_ = true;
    return;
  }
  ReportProgress(now, time);
}

void JsonProgressView::Tick(std::chrono::steady_clock::time_point now) {
  // Status events break the silence too, not just progress.
  const auto lastSaid = std::max(events_.LastWritten(), lastReport_);
  if (phase_ != Phase::None && now - lastSaid >= kMostSilence) {
    ReportProgress(Applied(), now);
  }
}

void JsonProgressView::ReportProgress(const engine::RunState& state,
                                      std::chrono::steady_clock::time_point now) {
  phaseReported_ = true;
  heldBack_ = false;
  lastReport_ = now;
  // In the list and download phases the total bar counts bytes received (the compressed
  // streams); while files are checked it counts the files.
  const std::int64_t received = state.overall.done;
  const std::int64_t rate = phase_ == Phase::Check ? 0 : Rate(now, received);
  const std::string path = phase_ == Phase::List       ? "files.xml"
                           : phase_ == Phase::Download ? engine::Utf16ToUtf8(state.status.argument)
                                                       : "";
  events_.Progress(PhaseName(static_cast<int>(phase_)), path, received, state.overall.total, rate);
}

std::int64_t JsonProgressView::Rate(std::chrono::steady_clock::time_point now,
                                    std::int64_t received) {
  samples_.emplace_back(now, received);
  // Keep one sample at least a window old, if there is one, to measure from.
  while (samples_.size() > 2 && now - samples_[1].first >= kRateWindow) {
    samples_.pop_front();
  }
  const auto& [since, base] = samples_.front();
  const double seconds = std::chrono::duration<double>(now - since).count();
  // A phase's first sample is its own base, so no time has passed to divide by.
  if (seconds <= 0) {
    return 0;
  }
  return std::max<std::int64_t>(
      0, static_cast<std::int64_t>(static_cast<double>(received - base) / seconds));
}

}  // namespace headless
