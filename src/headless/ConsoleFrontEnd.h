#pragma once
// The update run's window, drawn in a terminal: status messages as lines, progress as one line
// with a bar, sizes and speed that redraws itself on a terminal and appears now and then as a
// plain line otherwise. Message boxes go to stderr as "caption: text" (engine::StderrDialogs).

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "engine/formats/Messages.h"
#include "headless/Output.h"
#include "headless/TerminalFrontEnd.h"

namespace headless {

class ConsoleView final : public TerminalFrontEnd {
 public:
  // `messages` is the list the status lines are taken from; `closed` runs once when the reader
  // of `out` has gone (see Output).
  ConsoleView(std::FILE* out, bool terminal, const engine::MessageList& messages,
              std::u16string applicationTitle, engine::Dialogs& dialogs,
              std::function<void()> closed = {});

  // Ends the progress line.
  void Finish() override;

 private:
  void Render(const engine::RunState& before, const engine::RunState& now) override;
  void StatusChanged(const engine::RunState& now);
  void ProgressChanged(const engine::RunState& now);
  void ClearProgressLine();
  std::string ProgressLine(const engine::RunState& now) const;

  Output out_;
  bool terminal_;
  bool progressShown_ = false;
  std::u16string lastStatus_;
  std::chrono::steady_clock::time_point lastDrawn_{};
};

}  // namespace headless
