#pragma once
// The terminal mode's events for scripts: one JSON object a line (see docs/progress-json.md).
// Any thread may write; each line goes out whole and is flushed at once, so that a script
// reading the pipe sees it as it happens.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "headless/Output.h"

namespace headless {

class JsonEvents {
 public:
  // `closed` runs once when the reader of `out` has gone (see Output).
  explicit JsonEvents(std::FILE* out, std::function<void()> closed = {})
      : out_(out, std::move(closed)) {}

  // Text arguments are UTF-8; bytes that are not become U+FFFD.
  void Status(std::string_view message);
  void Progress(std::string_view phase, std::string_view path, std::int64_t received,
                std::int64_t total, std::int64_t rate);
  void Error(std::string_view caption, std::string_view text, std::string_view detail);
  void Done(int exitCode);

  // When the last event was written (the epoch when none was).
  std::chrono::steady_clock::time_point LastWritten();

 private:
  void Write(const nlohmann::ordered_json& event);

  std::mutex mutex_;
  Output out_;                                           // under mutex_
  std::chrono::steady_clock::time_point lastWritten_{};  // under mutex_
};

// One event as its line: compact JSON, UTF-8 as it is except what a reader might take for a
// line break or a control (C0 and C1 controls, U+2028, U+2029), which is escaped as \uXXXX;
// malformed UTF-8 becomes U+FFFD.
std::string JsonLine(const nlohmann::ordered_json& event);

}  // namespace headless
