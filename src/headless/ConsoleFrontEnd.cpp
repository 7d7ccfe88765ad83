/*
 * Turns changes of the run's state into terminal text. Render compares two states and hands status
 * and progress on separately: a status becomes a line of its own, while progress redraws one line
 * in place or, off a terminal, appends a plain line. The member progressShown_ records that an
 * unfinished progress line stands on the terminal, so that it is erased before a status is written
 * or the run ends.
 */
#include "headless/ConsoleFrontEnd.h"

#include <algorithm>

#include "engine/formats/Messages.h"
#include "engine/formats/Text.h"
#include "engine/run/RunStateText.h"

namespace headless {
namespace {

// A redraw on a terminal at most this often; a plain progress line at most this often.
constexpr auto kTerminalInterval = std::chrono::milliseconds(100);
constexpr auto kPlainInterval = std::chrono::seconds(2);
constexpr int kBarWidth = 30;

}  // namespace

ConsoleView::ConsoleView(std::FILE* out, bool terminal, const engine::MessageList& messages,
                         std::u16string applicationTitle, engine::Dialogs& dialogs,
                         std::function<void()> closed)
    : TerminalFrontEnd(messages, std::move(applicationTitle), dialogs),
      out_(out, std::move(closed)),
      terminal_(terminal) {}

void ConsoleView::Render(const engine::RunState& before, const engine::RunState& now) {
  if (now.status != before.status) {
    StatusChanged(now);
  }
  if (now.overall != before.overall || now.progressShown != before.progressShown ||
      engine::DownloadCaption(now) != engine::DownloadCaption(before) ||
      engine::SpeedCaption(now) != engine::SpeedCaption(before)) {
    ProgressChanged(now);
  }
}

void ConsoleView::ClearProgressLine() {
  if (terminal_ && progressShown_) {
    out_.Write("\r\033[K");
    progressShown_ = false;
  }
}

void ConsoleView::StatusChanged(const engine::RunState& now) {
  const std::u16string text = engine::StatusText(messages_, now.status);
  // Two different states can give the same text, which is then not printed twice in a row.
  if (text.empty() || text == lastStatus_) {
    return;
  }
  lastStatus_ = text;
  // On a terminal the file being downloaded shows in the progress line instead.
  if (terminal_ && now.status.tag == -engine::kMsgDownloading) {
    // The redraw interval may drop this call; the file's name then shows with the next redraw.
    ProgressChanged(now);
    return;
  }
  ClearProgressLine();
  out_.Write(engine::EscapeControlCharacters(engine::Utf16ToUtf8(text)) + "\n");
}

std::string ConsoleView::ProgressLine(const engine::RunState& now) const {
  const std::int64_t max = now.overall.total;
  // An unknown total gives an empty bar instead of a division by zero. The clamp keeps filled
  // within 0 and kBarWidth, as a negative count of dashes would turn into a huge string size.
  const double fraction =
      max > 0
          ? std::clamp(static_cast<double>(now.overall.done) / static_cast<double>(max), 0.0, 1.0)
          : 0.0;
  // Rounds down: 45 of 60 gives 0.75 * 30 = 22.5, so 22 hashes and 8 dashes.
  const int filled = static_cast<int>(fraction * kBarWidth);
  std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                     std::string(static_cast<std::size_t>(kBarWidth - filled), '-') + "] ";
  line += engine::Utf16ToUtf8(engine::DownloadCaption(now));
  if (const std::u16string speed = engine::SpeedCaption(now); !speed.empty()) {
    line += "  " + engine::Utf16ToUtf8(speed);
  }
  if (terminal_ && now.status.tag == -engine::kMsgDownloading) {
    line += "  " + engine::Utf16ToUtf8(engine::StatusText(messages_, now.status));
  }
  // Escapes the text before the caller adds its own carriage return and erase sequence, which must
  // reach the terminal unescaped.
  return engine::EscapeControlCharacters(line);
}

void ConsoleView::ProgressChanged(const engine::RunState& now) {
  if (!now.progressShown || engine::DownloadCaption(now).empty()) {
    return;
  }
  const auto time = std::chrono::steady_clock::now();
  if (time - lastDrawn_ < (terminal_ ? kTerminalInterval : kPlainInterval)) {
    return;
  }
  lastDrawn_ = time;
  std::string line = ProgressLine(now);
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
