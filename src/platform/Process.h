#pragma once
// Processes: this process's identity and arguments, and starting a replacement for it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

std::uint32_t CurrentProcessId();

// Remembers the program's arguments (without the program name) for ReplaceProcess.
void SetArguments(std::vector<std::string> arguments);
const std::vector<std::string>& Arguments();

// Replaces this process with `executable`, given the remembered arguments. Returns (false,
// errno set) only when that failed.
bool ReplaceProcess(const std::filesystem::path& executable);

// Flushes what was written below `folder` to disk.
void SyncFileSystem(const std::filesystem::path& folder);

}  // namespace platform
