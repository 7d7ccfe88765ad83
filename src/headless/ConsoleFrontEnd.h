#pragma once
// The update run's window, drawn in a terminal: status messages as lines, progress as one line
// with a bar, sizes and speed that redraws itself on a terminal and appears now and then as a
// plain line otherwise. Message boxes go to stderr as "caption: text" (engine::StderrDialogs).

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "headless/ConsoleControls.h"
#include "headless/Output.h"

namespace headless {

class ConsoleView final : public TerminalFrontEnd {
 public:
  // `closed` runs once when the reader of `out` has gone (see Output).
  ConsoleView(std::FILE* out, bool terminal, std::function<void()> closed = {});

  // Ends the progress line.
  void Finish() override;

 private:
  void StatusChanged() override;
  void ProgressTextChanged() override { ProgressChanged(); }
  void BarChanged() override { ProgressChanged(); }
  void ProgressChanged();
  void ClearProgressLine();
  std::string ProgressLine() const;

  Output out_;
  bool terminal_;
  bool progressShown_ = false;
  std::u16string lastStatus_;
  std::chrono::steady_clock::time_point lastDrawn_{};
};

}  // namespace headless
