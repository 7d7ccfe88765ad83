#pragma once
// Temporaries of files being written: "<name>.part-XXXXXX" beside the file they become, where
// the last six characters are letters and digits chosen when the temporary is made. A run that
// is killed leaves them behind; the next one removes them by this pattern, and nothing else
// (ScanClientFolders).

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What stands between a temporary's target name and its six random characters.
inline constexpr std::string_view kTemporaryMarker = ".part-";

// Creates a fresh temporary beside `target` (mode 0600, open for writing, close-on-exec).
// Returns its descriptor and sets `temporary`; -1 with errno set when that failed.
int CreateTemporaryBeside(const std::filesystem::path& target, std::filesystem::path& temporary);

// True when `name` is the name of a temporary of a file named `targetName`.
bool IsTemporaryName(std::string_view name, std::string_view targetName);

}  // namespace platform
