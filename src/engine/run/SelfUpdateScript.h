#pragma once
// update.bat, the script that swaps in a new launcher on Windows after the old one has ended.

#include <cstdint>
#include <filesystem>
#include <string>

namespace engine {

// The script's bytes: UTF-8 without a byte-order mark, every line ended by CR LF. Line 6 (the
// rename) is written only when `newFileExists`.
std::string UpdateScript(const std::u16string& runningFileName, const std::u16string& selfPath,
                         std::uint32_t processId, bool newFileExists);

// Writes <launcherFolder>/update.bat for the self entry's path, as the launcher running now.
void WriteUpdateScript(const std::filesystem::path& launcherFolder,
                       const std::u16string& runningFileName, const std::u16string& selfPath,
                       std::uint32_t processId);

}  // namespace engine
