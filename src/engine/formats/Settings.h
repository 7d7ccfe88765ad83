#pragma once
// The launcher's settings, decoded from the embedded record, and the saved update state in
// data.dat (the timestamp of the last update list applied completely).

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/ResourceBundle.h"

namespace engine {

// Raised when the settings record is missing or damaged; its message is never shown.
class NoResourceError : public std::runtime_error {
 public:
  NoResourceError() : std::runtime_error("No resource!") {}
};

struct Settings {
  std::u16string reserved;
  std::u16string baseUrl;
  std::u16string shortcutName;
  std::u16string gamePath;
  bool noShortcut = false;
  bool backup = false;
  std::int64_t savedTimestamp = 0;

  Settings() = default;
  // Decodes the record of the running executable's resources. A missing record, or one whose
  // counts run past its end, shows "No settings. Please use Skinwright.exe" (its details give
  // the skinwright command that writes them into this launcher) and throws NoResourceError.
  Settings(std::uint16_t resourceId, std::int64_t initialSavedTimestamp);
  Settings(const platform::ResourceBundle& resources, std::uint16_t resourceId,
           std::int64_t initialSavedTimestamp);
};

// Whether the resources hold a settings record that can be read (no box either way).
bool HasSettings(const platform::ResourceBundle& resources);

// The program-wide settings, filled once by LoadSettings.
extern Settings AppSettings;

// Fills AppSettings from the running executable's record and reads data.dat beside it.
// False after any failure (the missing-settings box has then been shown when it applies).
bool LoadSettings();
// The same, from the given resources, with the launcher's folder given.
bool LoadSettings(const platform::ResourceBundle& resources,
                  const std::filesystem::path& launcherFolder);

// The folder that LoadSettings took as the launcher's.
const std::filesystem::path& LauncherFolder();

// data.dat lives in the folder of the game executable: the launcher's folder, then the folder
// part of gamePath (up to its last "\", "/" or ":").
std::filesystem::path DataDatPath(const std::filesystem::path& launcherFolder,
                                  const std::u16string& gamePath);

// Writes the timestamp to the data.dat file given (8 bytes, little-endian; the file is replaced
// atomically and durably). A failure throws platform::FileError and changes nothing.
void WriteSavedTimestamp(const std::filesystem::path& dataDat, std::int64_t timestamp);

// Writes the timestamp to data.dat beside the game of AppSettings, in the launcher's folder,
// then records it in AppSettings.
void SaveTimestamp(std::int64_t timestamp);

}  // namespace engine
