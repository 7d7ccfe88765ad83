#pragma once
// The terminal mode's stdout. When its reader goes away (`launcher --progress=json | head`),
// writes fail instead of killing the launcher (SIGPIPE is ignored, platform/StopOnSignals):
// nobody follows the run any more, so it stops as after Ctrl-C, and what would come after is
// dropped.

#include <cstdio>
#include <functional>
#include <string_view>

namespace headless {

class Output {
 public:
  // `closed` runs once, on the thread of the write that found the reader gone.
  explicit Output(std::FILE* file, std::function<void()> closed = {})
      : file_(file), closed_(std::move(closed)) {}

  // Writes and flushes `text`, so that a reader sees it as it happens; nothing once the reader
  // is gone. Not for several threads at once.
  void Write(std::string_view text);
  bool Closed() const { return isClosed_; }

 private:
  std::FILE* file_;
  std::function<void()> closed_;
  bool isClosed_ = false;
};

}  // namespace headless
