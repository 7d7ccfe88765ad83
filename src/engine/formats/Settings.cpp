#include "engine/formats/Settings.h"

#include <array>

#include "engine/formats/Dialogs.h"
#include "engine/formats/DiskPath.h"
#include "engine/formats/SettingsRecord.h"
#include "engine/formats/Text.h"
#include "platform/ByteIO.h"
#include "platform/ExecutablePath.h"
#include "platform/ExecutableResources.h"
#include "platform/Files.h"

namespace engine {

Settings AppSettings;

namespace {

std::filesystem::path launcherFolder;

// `text` as one word of a POSIX shell, whatever it holds.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

// What the operator does about a launcher without settings, here: the command to run.
std::u16string MissingSettingsDetails() {
  return Utf8ToUtf16(
      "This launcher carries no settings (or damaged ones), so it does not know its update "
      "server. Write them into it with skinwright, then start it again:\n"
      "skinwright settings set " +
      ShellQuoted(platform::ExecutablePath().string()) +
      " --base-url https://updates.example.org/game/ --game-path 'bin/game'\n"
      "(--base-url: where files.xml is published, ending with \"/\"; --game-path: the game's "
      "program, relative to the launcher's folder)");
}

}  // namespace

Settings::Settings(std::uint16_t resourceId, std::int64_t initialSavedTimestamp)
    : Settings(platform::ExecutableResources(), resourceId, initialSavedTimestamp) {}

Settings::Settings(const platform::ResourceBundle& resources, std::uint16_t resourceId,
                   std::int64_t initialSavedTimestamp)
    : savedTimestamp(initialSavedTimestamp) {
  const auto stored = resources.Find(platform::ResourceType::RcData, resourceId);
  const auto record = stored ? DecodeSettingsRecord(*stored) : std::nullopt;
  if (!record) {
    ShowStartFailure(u"No settings. Please use Skinwright.exe", u"Error", DialogIcon::Error,
                     MissingSettingsDetails());
    throw NoResourceError();
  }
  reserved = record->reserved;
  baseUrl = record->baseUrl;
  shortcutName = record->shortcutName;
  noShortcut = SwitchIsOn(record->noShortcut);
  backup = SwitchIsOn(record->backup);
  gamePath = record->gamePath;
}

bool HasSettings(const platform::ResourceBundle& resources) {
  const auto stored = resources.Find(platform::ResourceType::RcData, kSettingsResourceId);
  return stored && DecodeSettingsRecord(*stored).has_value();
}

bool LoadSettings() {
  try {
    return LoadSettings(platform::ExecutableResources(), platform::ExecutableFolder());
  } catch (...) {
    return false;
  }
}

bool LoadSettings(const platform::ResourceBundle& resources, const std::filesystem::path& folder) {
  try {
    AppSettings = Settings(resources, kSettingsResourceId, 0);
    launcherFolder = folder;
    const auto dataDat = DataDatPath(folder, AppSettings.gamePath);
    if (std::filesystem::exists(dataDat)) {
      // A shorter file fills only the low-order bytes; bytes after the eighth are not read.
      const auto bytes = platform::ReadFilePrefix(dataDat, 8);
      std::array<std::uint8_t, 8> value{};
      std::copy(bytes.begin(), bytes.end(), value.begin());
      AppSettings.savedTimestamp =
          static_cast<std::int64_t>(*platform::ReadLE<std::uint64_t>(value, 0));
    }
    return true;
  } catch (...) {
    return false;
  }
}

const std::filesystem::path& LauncherFolder() {
  return launcherFolder;
}

std::filesystem::path DataDatPath(const std::filesystem::path& folder,
                                  const std::u16string& gamePath) {
  const auto cut = gamePath.find_last_of(u"\\/:");
  const std::string relative =
      cut == std::u16string::npos ? std::string() : DiskPath(gamePath.substr(0, cut + 1));
  return folder / (relative + "data.dat");
}

void WriteSavedTimestamp(const std::filesystem::path& dataDat, std::int64_t timestamp) {
  std::vector<std::uint8_t> bytes;
  platform::AppendLE<std::uint64_t>(bytes, static_cast<std::uint64_t>(timestamp));
  platform::ReplaceFileAtomically(dataDat, bytes);
}

void SaveTimestamp(std::int64_t timestamp) {
  WriteSavedTimestamp(DataDatPath(launcherFolder, AppSettings.gamePath), timestamp);
  AppSettings.savedTimestamp = timestamp;
}

}  // namespace engine
