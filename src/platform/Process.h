#pragma once
// Processes: this process's identity and arguments, starting a replacement for it, and starting
// another program (the game).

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

// Starts `program` without arguments, in `folder`, on its own: in a session of its own, so that
// a signal to the launcher's terminal does not reach it, with no signal blocked and every signal
// at its default action, whatever the launcher blocked or ignored for itself (StopOnSignals).
// Returns 0 when it started, else the errno of the failure (ENOENT, EACCES, ENOEXEC ...).
int StartProgram(const std::filesystem::path& program, const std::filesystem::path& folder);

// Whether this process was started by ReplaceProcess. The mark is read once and removed from
// the environment, so that the game and anything else started later never inherit it.
bool TakeSelfReplacementMark();

}  // namespace platform
