#pragma once
// The launcher's settings, decoded from the embedded record, and the saved update state in
// data.dat (the timestamp of the last update list applied completely).

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/formats/Dialogs.h"
#include "engine/formats/Expected.h"
#include "platform/ResourceBundle.h"

namespace engine {

struct Settings {
  std::u16string reserved;
  std::u16string baseUrl;
  std::u16string shortcutName;
  std::u16string gamePath;
  bool noShortcut = false;
  bool backup = false;
  std::int64_t savedTimestamp = 0;
};

// Whether an update server's base address can be used: it must end with "/", since the list's
// names are appended to it.
bool BaseUrlUsable(const std::u16string& baseUrl);

// Whether the resources hold a settings record that can be read (no box either way).
bool HasSettings(const platform::ResourceBundle& resources);

// Why the settings could not be loaded.
struct SettingsFailure {
  enum class Kind {
    NoRecord,       // the record is missing or damaged
    DataDatUnread,  // data.dat is there but cannot be read: `detail` says why
  };
  Kind kind = Kind::NoRecord;
  std::string detail;
};

// The settings of the record in `resources`, with the timestamp saved in data.dat beside the
// game in `launcherFolder`.
Expected<Settings, SettingsFailure> LoadSettings(const platform::ResourceBundle& resources,
                                                 const std::filesystem::path& launcherFolder);

// The failure's box: for a missing record "No settings. Please use Skinwright.exe", with the
// skinwright command that writes settings into `executable` in its details.
void ShowSettingsFailure(Dialogs& dialogs, const SettingsFailure& failure,
                         const std::filesystem::path& executable);

// data.dat lives in the folder of the game executable: the launcher's folder, then the folder
// part of gamePath (up to its last "\", "/" or ":").
std::filesystem::path DataDatPath(const std::filesystem::path& launcherFolder,
                                  const std::u16string& gamePath);

// Writes the timestamp to the data.dat file given (8 bytes, little-endian; the file is replaced
// atomically and durably). A failure throws platform::FileError and changes nothing.
void WriteSavedTimestamp(const std::filesystem::path& dataDat, std::int64_t timestamp);

// Writes the timestamp to data.dat beside the game `gamePath`, in the launcher's folder, then
// records it in `saved` (the settings' savedTimestamp). A failure throws platform::FileError and
// changes neither.
void SaveTimestamp(const std::filesystem::path& launcherFolder, const std::u16string& gamePath,
                   std::int64_t timestamp, std::int64_t& saved);

}  // namespace engine
