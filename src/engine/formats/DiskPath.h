#pragma once
#include <filesystem>
#include <string>

namespace engine {

// A path of the update list or the settings ("\\" between folders) as a path on this system's
// disk, UTF-8.
std::string DiskPath(const std::u16string& listedPath);

// A listed path as the player reads it in a status line: with this system's folder separator.
// Display only; the list, requests and boxes keep the listed form.
std::u16string DisplayPath(const std::u16string& listedPath);

// Where a listed path lives below the client folder. Links that the player made inside the
// folder (a data folder moved to another disk) are followed; the list itself can never make one,
// since it only names plain relative paths (see UnsafePathReason).
std::filesystem::path ClientPath(const std::filesystem::path& clientFolder,
                                 const std::u16string& listedPath);

// ClientPath as this system's native text, without building a path object: a check of tens of
// thousands of files spends more on splitting paths into their parts than on asking the disk.
std::filesystem::path::string_type ClientPathText(const std::filesystem::path& clientFolder,
                                                  const std::u16string& listedPath);

}  // namespace engine
