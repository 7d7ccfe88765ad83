#include "headless/JsonEvents.h"

#include <string>

namespace headless {

void JsonEvents::Status(std::string_view message) {
  Write({{"event", "status"}, {"message", message}});
}

void JsonEvents::Progress(std::string_view phase, std::string_view path, std::int64_t received,
                          std::int64_t total, std::int64_t rate) {
  Write({{"event", "progress"},
         {"phase", phase},
         {"path", path},
         {"received", received},
         {"total", total},
         {"rate", rate}});
}

void JsonEvents::Error(std::string_view caption, std::string_view text, std::string_view detail) {
  Write({{"event", "error"}, {"caption", caption}, {"text", text}, {"detail", detail}});
}

void JsonEvents::Done(int exitCode) {
  Write({{"event", "done"}, {"exit", exitCode}});
}

void JsonEvents::Write(const nlohmann::ordered_json& event) {
  // Compact, UTF-8 as it is (not \u escapes), control characters escaped, malformed bytes
  // replaced rather than thrown over.
  const std::string line =
      event.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  const std::lock_guard lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
}

}  // namespace headless
