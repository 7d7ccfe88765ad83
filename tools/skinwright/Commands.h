#pragma once
// The skinwright commands. Each throws ToolError for a failure the user must see. Commands that
// write take `force`: without it they refuse an executable that has no launcher's resource bundle
// (ExecutableFile::OpenForWriting).

#include <filesystem>
#include <optional>
#include <string>

#include "ToolError.h"
#include "engine/formats/SettingsRecord.h"

namespace skinwright {

// The fields to write; a field not given keeps what the launcher has.
struct SettingsOptions {
  std::optional<std::string> reserved;
  std::optional<std::string> baseUrl;
  std::optional<std::string> shortcutName;
  std::optional<std::string> noShortcut;
  std::optional<std::string> backup;
  std::optional<std::string> gamePath;
};

// Writes the given fields and keeps the others. A launcher without settings (or with damaged
// ones) needs the base address and the game path (UsageError); its other fields start empty,
// the switches "0". Refuses a base address that launchers cannot use (BaseAddress.h).
void SetSettings(const std::filesystem::path& exe, const SettingsOptions& options, bool force);
// One "name: value" line per field; the unused reserved field only when it holds text.
std::string ShowSettings(const std::filesystem::path& exe);

// Refuses a table whose entry 0 of a language block does not name a font the launcher holds
// (RESOURCE|FACE), since the launcher could not start with it.
Warnings SetStrings(const std::filesystem::path& exe, const std::filesystem::path& stringsFile,
                    bool force);
std::string ShowStrings(const std::filesystem::path& exe);

std::string ListResources(const std::filesystem::path& exe);
void PutResource(const std::filesystem::path& exe, const std::string& type, const std::string& key,
                 const std::filesystem::path& input, bool force);
void GetResource(const std::filesystem::path& exe, const std::string& type, const std::string& key,
                 const std::filesystem::path& output);
void RemoveResource(const std::filesystem::path& exe, const std::string& type,
                    const std::string& key, bool force);

}  // namespace skinwright
