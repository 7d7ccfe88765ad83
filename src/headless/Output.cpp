#include "headless/Output.h"

#include <cerrno>

namespace headless {

void Output::Write(std::string_view text) {
  if (isClosed_) {
    return;
  }
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), file_) == text.size();
  const bool flushed = std::fflush(file_) == 0;
  if (written && flushed) {
    return;
  }
  const int failure = errno;
  std::clearerr(file_);
  // Other failures (a full disk under a redirection) lose the line and nothing else, as before.
  if (failure == EPIPE) {
    isClosed_ = true;
    if (closed_) {
      closed_();
    }
  }
}

}  // namespace headless
