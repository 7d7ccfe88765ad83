#include "headless/ConsoleFrontEnd.h"

#include <algorithm>

#include "engine/formats/Messages.h"
#include "engine/formats/Text.h"

namespace headless {
namespace {

// A redraw on a terminal at most this often; a plain progress line at most this often.
constexpr auto kTerminalInterval = std::chrono::milliseconds(100);
constexpr auto kPlainInterval = std::chrono::seconds(2);
constexpr int kBarWidth = 30;

}  // namespace

ConsoleView::ConsoleView(std::FILE* out, bool terminal, std::function<void()> closed)
    : out_(out, std::move(closed)), terminal_(terminal) {}

void ConsoleView::ClearProgressLine() {
  if (terminal_ && progressShown_) {
    out_.Write("\r\033[K");
    progressShown_ = false;
  }
}

void ConsoleView::StatusChanged() {
  const std::u16string& text = status.Caption();
  if (text.empty() || text == lastStatus_) {
    return;
  }
  lastStatus_ = text;
  // On a terminal the file being downloaded shows in the progress line instead.
  if (terminal_ && status.Tag() == -engine::kMsgDownloading) {
    ProgressChanged();
    return;
  }
  ClearProgressLine();
  out_.Write(engine::EscapeControlCharacters(engine::Utf16ToUtf8(text)) + "\n");
}

std::string ConsoleView::ProgressLine() const {
  const std::int64_t max = totalBar.Max();
  const double fraction =
      max > 0 ? std::clamp(static_cast<double>(totalBar.Position()) / static_cast<double>(max), 0.0,
                           1.0)
              : 0.0;
  const int filled = static_cast<int>(fraction * kBarWidth);
  std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                     std::string(static_cast<std::size_t>(kBarWidth - filled), '-') + "] ";
  line += engine::Utf16ToUtf8(download.Caption());
  if (!speed.Caption().empty()) {
    line += "  " + engine::Utf16ToUtf8(speed.Caption());
  }
  if (terminal_ && status.Tag() == -engine::kMsgDownloading) {
    line += "  " + engine::Utf16ToUtf8(status.Caption());
  }
  return engine::EscapeControlCharacters(line);
}

void ConsoleView::ProgressChanged() {
  if (download.Caption().empty() || !download.Visible()) {
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (now - lastDrawn_ < (terminal_ ? kTerminalInterval : kPlainInterval)) {
    return;
  }
  lastDrawn_ = now;
  std::string line = ProgressLine();
  if (terminal_) {
    // Keep to one terminal line: cut long file names rather than wrap.
    if (line.size() > 150) {
      line.resize(150);
    }
    out_.Write("\r\033[K" + line);
    progressShown_ = true;
  } else {
    out_.Write(line + "\n");
  }
}

void ConsoleView::Finish() {
  ClearProgressLine();
}

}  // namespace headless
