#pragma once
// The desktop shortcut: an XDG desktop entry on the user's desktop that starts the launcher in
// its own folder.

#include <filesystem>
#include <string>

#include "platform/ResourceBundle.h"

namespace window {

struct DesktopEntry {
  std::u16string target;            // the program the entry starts
  std::u16string linkName;          // the entry's file name without ".desktop"
  std::u16string workingDirectory;  // where it starts
  std::u16string description;       // its comment
  std::filesystem::path icon;       // an image file, or empty
  std::u16string windowClass;       // the class of the program's windows, or empty
};

// The entry's text, values escaped as the desktop-entry format requires.
std::string DesktopEntryText(const DesktopEntry& entry);

// Writes <desktop>/<link name>.desktop (replacing an older one). Nothing happens when the link
// name is empty or the desktop folder does not exist; a failed write is not reported.
void CreateDesktopIcon(const DesktopEntry& entry, const std::filesystem::path& desktop);

// Whether a program started, and if not, why not (the system's words: "No such file or
// directory", "Permission denied", "Exec format error").
struct StartResult {
  bool started = false;
  std::string reason;
  explicit operator bool() const { return started; }
};

// Starts a program on its own (it outlives the launcher) with `folder` as its working folder and
// no arguments.
StartResult StartDetached(const std::filesystem::path& program,
                          const std::filesystem::path& folder);

// The user's desktop folder (XDG), or empty when there is none.
std::filesystem::path DesktopFolder();

// The user's icon folder (XDG data), or empty.
std::filesystem::path IconFolder();

// Writes the launcher's icon (its "icon" resource) as <folder>/<link name>.png for the shortcut;
// the file written, or empty when there is nothing to write or writing failed.
std::filesystem::path WriteShortcutIcon(const platform::ResourceBundle& resources,
                                        const std::u16string& linkName,
                                        const std::filesystem::path& folder);

}  // namespace window
