/*
 * Keeps a size-capped text log on disk that is divided into one section per start. SupportLogPath
 * picks the place, and Open trims old sections, appends the new heading and returns the log, or
 * null on failure. Record and RecordLine turn their UTF-16 text into UTF-8 and pass it to Write,
 * which holds the mutex while Append adds it to the file. The file is opened anew for each append,
 * and size_ carries its length between them.
 */
#include "engine/run/SupportLog.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>

#include "engine/formats/Branding.h"
#include "engine/formats/Settings.h"
#include "engine/formats/SettingsRecord.h"
#include "engine/formats/Text.h"

namespace engine {
namespace {

// A section starts with a line that begins with this.
constexpr std::string_view kSectionStart = "== ";
// Room kept for the section of this start when old ones are dropped.
constexpr std::uintmax_t kRoomForThisStart = 100000;

std::string TimeOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

std::string Date() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local);
  return text;
}

// The text from the first section start at or after `from`; all of it when there is none.
std::string FromSectionAfter(const std::string& text, std::size_t from) {
  // `from` may fall in the middle of a line, so a start counts only at the beginning of the text
  // or right after a newline; otherwise the search moves on to the next line.
  for (std::size_t at = from; at < text.size();) {
    if ((at == 0 || text[at - 1] == '\n') &&
        text.compare(at, kSectionStart.size(), kSectionStart) == 0) {
      return text.substr(at);
    }
    const std::size_t next = text.find('\n', at);
    if (next == std::string::npos) {
      break;
    }
    at = next + 1;
  }
  // No section starts in the rest, so nothing is kept and Open empties the file.
  return {};
}

}  // namespace

std::unique_ptr<SupportLog> SupportLog::Open(const std::filesystem::path& file,
                                             const std::string& heading) {
  if (file.empty()) {
    return nullptr;
  }
  std::error_code error;
  // The error is not looked at here: without the folder, the heading's Append fails and Open
  // returns null.
  std::filesystem::create_directories(file.parent_path(), error);
  std::string kept;
  {
    std::ifstream in(file, std::ios::binary);
    kept.assign(std::istreambuf_iterator<char>(in), {});
  }
  // With 950000 bytes kept, 50000 must go; the cut then moves forward to the next section start,
  // so no partial section is left at the top.
  if (kept.size() + kRoomForThisStart > kMaxBytes) {
    const std::size_t drop = kept.size() + kRoomForThisStart - kMaxBytes;
    kept = FromSectionAfter(kept, std::min(drop, kept.size()));
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << kept;
    if (!out) {
      return nullptr;
    }
  }
  std::unique_ptr<SupportLog> log(new SupportLog(file, kept.size()));
  // Needs no lock, as no other thread has the log yet.
  if (!log->Append((kept.empty() ? "" : "\n") + std::string(kSectionStart) + Date() + " " +
                   heading + "\n")) {
    return nullptr;
  }
  return log;
}

bool SupportLog::Append(const std::string& text) {
  // Callers hold mutex_ once the log is shared, since size_ is checked here and raised only after
  // a successful flush.
  if (size_ + text.size() > kMaxBytes) {
    return false;  // this start wrote its share: the rest would push out what came before
  }
  std::ofstream out(file_, std::ios::binary | std::ios::app);
  out << text;
  if (!out.flush()) {
    return false;
  }
  size_ += text.size();
  return true;
}

void SupportLog::Write(const std::string& line) {
  // The time is read under the lock, so entries stand in the file in the order they were stamped.
  std::lock_guard lock(mutex_);
  Append(TimeOfDay() + " " + EscapeControlCharacters(line) + "\n");
}

void SupportLog::Record(const std::u16string& text, const std::u16string& caption,
                        const std::u16string& details) {
  std::string line = Utf16ToUtf8(caption) + ": " + Utf16ToUtf8(text);
  if (!details.empty()) {
    line += "\n    " + Utf16ToUtf8(details);
  }
  // The indent also keeps a message line that begins with "== " from passing for a section start
  // at a later trim.
  for (std::size_t at = line.find('\n'); at != std::string::npos; at = line.find('\n', at + 1)) {
    if (line.compare(at + 1, 4, "    ") != 0) {
      line.insert(at + 1, "    ");  // continuation lines stay inside the entry
    }
  }
  Write(line);
}

void SupportLog::RecordLine(const std::u16string& line) {
  Write(Utf16ToUtf8(line));
}

std::unique_ptr<SupportLog> OpenLauncherLog(const platform::ResourceBundle& resources,
                                            const std::string& heading) {
  // Only the shortcut name is needed from the settings; a launcher without them still logs.
  std::u16string shortcutName;
  if (const auto stored = resources.Find(platform::ResourceType::RcData, kSettingsResourceId)) {
    if (const auto record = DecodeSettingsRecord(*stored)) {
      shortcutName = record->shortcutName;
    }
  }
  return SupportLog::Open(SupportLogPath(ProductName(resources, shortcutName)), heading);
}

std::filesystem::path SupportLogPath(const std::u16string& productName) {
  std::filesystem::path base;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
    base = state;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    base = std::filesystem::path(home) / ".local" / "state";
  } else {
    return {};
  }
  std::string folder = Utf16ToUtf8(productName);
  for (char& c : folder) {
    // The cast matters where char is signed: bytes of multi-byte UTF-8 characters would be
    // negative and all become "_".
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) {
      c = '_';
    }
  }
  // "." and ".." would put the log outside a folder of its own.
  if (folder.empty() || folder == "." || folder == "..") {
    folder = "launcher";
  }
  return base / folder / "launcher.log";
}

}  // namespace engine
