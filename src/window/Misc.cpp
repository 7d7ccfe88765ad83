#include "window/Misc.h"

#include <QProcess>
#include <QStandardPaths>

#include "engine/formats/Text.h"
#include "platform/Files.h"

namespace window {
namespace {

// A string value: backslash, line breaks and tabs escaped, so a value stays one line.
std::string Value(const std::u16string& text) {
  std::string out;
  for (char c : engine::Utf16ToUtf8(text)) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// The program of the Exec key, quoted, so that no character of its path acts as a field code
// or splits the command.
std::string ExecValue(const std::u16string& program) {
  std::string quoted = "\"";
  for (char c : engine::Utf16ToUtf8(program)) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') {
      quoted += '\\';
    }
    if (c == '%') {
      quoted += '%';
    }
    quoted.push_back(c);
  }
  quoted += '"';
  // The quoted text is itself a string value: its backslashes are escaped once more.
  std::string out;
  for (char c : quoted) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

std::string DesktopEntryText(const DesktopEntry& entry) {
  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  text += "Name=" + Value(entry.linkName) + "\n";
  text += "Comment=" + Value(entry.description) + "\n";
  text += "Exec=" + ExecValue(entry.target) + "\n";
  text += "Path=" + Value(entry.workingDirectory) + "\n";
  if (!entry.icon.empty()) {
    text += "Icon=" + Value(engine::Utf8ToUtf16(entry.icon.string())) + "\n";
  }
  if (!entry.windowClass.empty()) {
    text += "StartupWMClass=" + Value(entry.windowClass) + "\n";  // docks match windows by it
  }
  text += "Terminal=false\nCategories=Game;\n";
  return text;
}

void CreateDesktopIcon(const DesktopEntry& entry, const std::filesystem::path& desktop) {
  if (entry.linkName.empty() || desktop.empty() || !std::filesystem::is_directory(desktop)) {
    return;
  }
  std::string name = engine::Utf16ToUtf8(entry.linkName);
  for (char& c : name) {
    if (c == '\\') {
      c = '/';  // a backslash names a folder below the desktop
    }
  }
  const std::string text = DesktopEntryText(entry);
  try {
    // Executable, as desktops want a launcher entry to be before they trust it.
    platform::ReplaceFileAtomically(
        desktop / (name + ".desktop"),
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
        std::filesystem::perms(0755));
  } catch (const platform::FileError&) {
    // A shortcut that cannot be written leaves the launcher working; nothing to report.
  }
}

StartResult StartDetached(const std::filesystem::path& program,
                          const std::filesystem::path& folder) {
  QProcess process;
  process.setProgram(QString::fromStdString(program.string()));
  process.setWorkingDirectory(QString::fromStdString(folder.string()));
  if (process.startDetached()) {
    return {true, {}};
  }
  // The toolkit names the failed call first ("execv: No such file or directory"); the player
  // needs only the system's reason.
  return {false, process.errorString().section(": ", -1).toStdString()};
}

std::filesystem::path IconFolder() {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return data.isEmpty() ? std::filesystem::path()
                        : std::filesystem::path(data.toStdString()) / "icons";
}

std::filesystem::path WriteShortcutIcon(const platform::ResourceBundle& resources,
                                        const std::u16string& linkName,
                                        const std::filesystem::path& folder) {
  const auto icon = resources.Find(platform::ResourceType::RcData, "icon");
  if (!icon || folder.empty() || linkName.empty()) {
    return {};
  }
  std::string name = engine::Utf16ToUtf8(linkName);
  for (char& c : name) {
    if (c == '/' || c == '\\') {
      c = '_';
    }
  }
  const std::filesystem::path file = folder / (name + ".png");
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  try {
    platform::ReplaceFileAtomically(file, *icon);
  } catch (const platform::FileError&) {
    return {};
  }
  return file;
}

std::filesystem::path DesktopFolder() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (folder.isEmpty()) {
    return {};
  }
  return std::filesystem::path(folder.toStdString());
}

}  // namespace window
