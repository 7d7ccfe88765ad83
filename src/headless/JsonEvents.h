#pragma once
// The terminal mode's events for scripts: one JSON object a line (see docs/progress-json.md).
// Any thread may write; each line goes out whole and is flushed at once, so that a script
// reading the pipe sees it as it happens.

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string_view>

#include <nlohmann/json.hpp>

namespace headless {

class JsonEvents {
 public:
  explicit JsonEvents(std::FILE* out) : out_(out) {}

  // Text arguments are UTF-8; bytes that are not become U+FFFD.
  void Status(std::string_view message);
  void Progress(std::string_view phase, std::string_view path, std::int64_t received,
                std::int64_t total, std::int64_t rate);
  void Error(std::string_view caption, std::string_view text, std::string_view detail);
  void Done(int exitCode);

 private:
  void Write(const nlohmann::ordered_json& event);

  std::mutex mutex_;
  std::FILE* out_;
};

}  // namespace headless
