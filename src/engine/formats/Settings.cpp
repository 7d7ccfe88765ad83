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

namespace {

// `text` as one word of a POSIX shell, whatever it holds.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

// What the operator does about a launcher without settings, here: the command to run.
std::u16string MissingSettingsDetails(const std::filesystem::path& executable) {
  return Utf8ToUtf16(
      "This launcher carries no settings (or damaged ones), so it does not know its update "
      "server. Write them into it with skinwright, then start it again:\n"
      "skinwright settings set " +
      ShellQuoted(executable.string()) +
      " --base-url https://updates.example.org/game/ --game-path 'bin/game'\n"
      "(--base-url: where files.xml is published, ending with \"/\"; --game-path: the game's "
      "program, relative to the launcher's folder)");
}

}  // namespace

bool BaseUrlUsable(const std::u16string& baseUrl) {
  return !baseUrl.empty() && baseUrl.back() == u'/';
}

bool HasSettings(const platform::ResourceBundle& resources) {
  const auto stored = resources.Find(platform::ResourceType::RcData, kSettingsResourceId);
  return stored && DecodeSettingsRecord(*stored).has_value();
}

Expected<Settings, SettingsFailure> LoadSettings(const platform::ResourceBundle& resources,
                                                 const std::filesystem::path& folder) {
  const auto stored = resources.Find(platform::ResourceType::RcData, kSettingsResourceId);
  const auto record = stored ? DecodeSettingsRecord(*stored) : std::nullopt;
  if (!record) {
    return MakeUnexpected(SettingsFailure{});
  }
  Settings settings;
  settings.reserved = record->reserved;
  settings.baseUrl = record->baseUrl;
  settings.shortcutName = record->shortcutName;
  settings.noShortcut = SwitchIsOn(record->noShortcut);
  settings.backup = SwitchIsOn(record->backup);
  settings.gamePath = record->gamePath;
  const auto dataDat = DataDatPath(folder, settings.gamePath);
  std::error_code ignored;
  if (std::filesystem::exists(dataDat, ignored)) {
    try {
      // A shorter file fills only the low-order bytes; bytes after the eighth are not read.
      const auto bytes = platform::ReadFilePrefix(dataDat, 8);
      std::array<std::uint8_t, 8> value{};
      std::copy(bytes.begin(), bytes.end(), value.begin());
      settings.savedTimestamp =
          static_cast<std::int64_t>(*platform::ReadLE<std::uint64_t>(value, 0));
    } catch (const platform::FileError& error) {
      return MakeUnexpected(SettingsFailure{SettingsFailure::Kind::DataDatUnread, error.what()});
    }
  }
  return settings;
}

void ShowSettingsFailure(Dialogs& dialogs, const SettingsFailure& failure,
                         const std::filesystem::path& executable) {
  if (failure.kind == SettingsFailure::Kind::NoRecord) {
    ShowStartFailure(dialogs, u"No settings. Please use Skinwright.exe", u"Error",
                     DialogIcon::Error, MissingSettingsDetails(executable));
    return;
  }
  ShowStartFailure(dialogs, Utf8ToUtf16(failure.detail), u"Error", DialogIcon::Error,
                   u"The launcher keeps the time of the last update in data.dat; remove the "
                   u"file, or make it readable, and start the launcher again.");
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

void SaveTimestamp(const std::filesystem::path& folder, const std::u16string& gamePath,
                   std::int64_t timestamp, std::int64_t& saved) {
  WriteSavedTimestamp(DataDatPath(folder, gamePath), timestamp);
  saved = timestamp;
}

}  // namespace engine
