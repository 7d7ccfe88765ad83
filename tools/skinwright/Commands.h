#pragma once
// The skinwright commands. Each throws ToolError for a failure the user must see. Commands that
// write take `force`: without it they refuse an executable that has no launcher's resource bundle
// (ExecutableFile::OpenForWriting).

#include <filesystem>
#include <optional>
#include <string>

#include "engine/formats/SettingsRecord.h"

namespace skinwright {

struct SettingsOptions {
  std::string reserved;
  std::string baseUrl;
  std::string shortcutName;
  std::string noShortcut = "0";
  std::string backup = "0";
  std::string gamePath;
};

// Refuses a base address that launchers cannot use (BaseAddress.h).
void SetSettings(const std::filesystem::path& exe, const SettingsOptions& options, bool force);
std::string ShowSettings(const std::filesystem::path& exe);

void SetStrings(const std::filesystem::path& exe, const std::filesystem::path& stringsFile,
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
