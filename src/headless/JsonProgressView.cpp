#include "headless/JsonProgressView.h"

#include <algorithm>

#include "engine/formats/Text.h"

namespace headless {
namespace {

constexpr auto kReportInterval = std::chrono::milliseconds(100);
constexpr auto kMostSilence = std::chrono::seconds(1);
constexpr auto kRateWindow = std::chrono::seconds(1);

const char* PhaseName(int phase) {
  static const char* const names[] = {"", "list", "check", "download"};
  return names[phase];
}

}  // namespace

void JsonProgressView::StatusChanged() {
  const std::u16string& text = status.Caption();
  Phase phase = Phase::None;
  std::u16string path;
  if (!text.empty()) {
    // The status says which phase the bars belong to; a cleared status ends the phase.
    switch (status.Tag()) {
      case engine::kMsgDownloadingList:
        phase = Phase::List;
        path = u"files.xml";
        break;
      case engine::kMsgCheckingFiles:
        phase = Phase::Check;
        break;
      case -engine::kMsgDownloading: {
        phase = Phase::Download;
        // The status is the message followed by the file's path.
        const std::u16string message = engine::MessageText(messages_, engine::kMsgDownloading);
        path = text.starts_with(message) ? text.substr(message.size()) : text;
        break;
      }
      default:
        break;
    }
  }
  if (phase != phase_) {
    // A change of the bars not reported yet, held back or still settling, is reported now: the
    // bars still show where the phase ended. The run's calls do not wait for the window, so
    // the next phase's status may come before the settling of the last change of this one.
    if (phase_ != Phase::None && (heldBack_ || settling_)) {
      ReportProgress(std::chrono::steady_clock::now());
    }
    phase_ = phase;
    phaseReported_ = false;
    heldBack_ = false;
    samples_.clear();
  }
  path_ = engine::Utf16ToUtf8(path);
  if (text.empty() || text == lastStatus_) {
    lastStatus_ = text;
    return;
  }
  lastStatus_ = text;
  events_.Status(engine::Utf16ToUtf8(text));
}

void JsonProgressView::BarChanged() {
  if (!settling_) {
    settling_ = true;
    ui_.Queue([this] {
      settling_ = false;
      ProgressSettled();
    });
  }
}

void JsonProgressView::ProgressSettled() {
  if (phase_ == Phase::None) {
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (phaseReported_ && now - lastReport_ < kReportInterval) {
    heldBack_ = true;
    return;
  }
  ReportProgress(now);
}

void JsonProgressView::Tick(std::chrono::steady_clock::time_point now) {
  const auto lastSaid = std::max(events_.LastWritten(), lastReport_);
  if (phase_ != Phase::None && now - lastSaid >= kMostSilence) {
    ReportProgress(now);
  }
}

void JsonProgressView::ReportProgress(std::chrono::steady_clock::time_point now) {
  phaseReported_ = true;
  heldBack_ = false;
  lastReport_ = now;
  // In the list and download phases the total bar counts bytes received (the compressed
  // streams); while files are checked it counts the files.
  const std::int64_t received = totalBar.Position();
  const std::int64_t rate = phase_ == Phase::Check ? 0 : Rate(now, received);
  events_.Progress(PhaseName(static_cast<int>(phase_)), path_, received, totalBar.Max(), rate);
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
  if (seconds <= 0) {
    return 0;
  }
  return std::max<std::int64_t>(
      0, static_cast<std::int64_t>(static_cast<double>(received - base) / seconds));
}

}  // namespace headless
