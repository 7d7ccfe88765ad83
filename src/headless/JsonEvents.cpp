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

std::chrono::steady_clock::time_point JsonEvents::LastWritten() {
  const std::lock_guard lock(mutex_);
  return lastWritten_;
}

void JsonEvents::Write(const nlohmann::ordered_json& event) {
  const std::string line = JsonLine(event);
  const std::lock_guard lock(mutex_);
  out_.Write(line);
  lastWritten_ = std::chrono::steady_clock::now();
}

std::string JsonLine(const nlohmann::ordered_json& event) {
  // nlohmann escapes quotes, backslashes and C0 controls, and replaces malformed bytes.
  const std::string dumped =
      event.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  // In valid UTF-8 these byte sequences are exactly U+0080 to U+009F, U+2028 and U+2029, and
  // can only stand inside strings, where an escape means the same.
  static constexpr char kHex[] = "0123456789abcdef";  // as nlohmann writes its escapes
  std::string line;
  line.reserve(dumped.size() + 1);
  for (std::size_t i = 0; i < dumped.size(); ++i) {
    const auto byte = static_cast<unsigned char>(dumped[i]);
    const auto next = i + 1 < dumped.size() ? static_cast<unsigned char>(dumped[i + 1]) : 0;
    const auto third = i + 2 < dumped.size() ? static_cast<unsigned char>(dumped[i + 2]) : 0;
    if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      line += "\\u00";
      line += kHex[next >> 4];
      line += kHex[next & 0xF];
      i += 1;
    } else if (byte == 0xE2 && next == 0x80 && (third == 0xA8 || third == 0xA9)) {
      line += third == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      line += static_cast<char>(byte);
    }
  }
  line += '\n';
  return line;
}

}  // namespace headless
