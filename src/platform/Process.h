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

// Replaces this process with `executable`, given the remembered arguments, and marks the new
// process as started by a self-replacement. Returns (false, errno set) only when that failed.
bool ReplaceProcess(const std::filesystem::path& executable);

// Whether this process was started by ReplaceProcess. The mark is read once and removed from
// the environment, so that the game and anything else started later never inherit it.
bool TakeSelfReplacementMark();

}  // namespace platform
