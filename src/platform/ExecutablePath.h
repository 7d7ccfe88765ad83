#pragma once
#include <filesystem>

namespace platform {

// The running program's own executable file, as an absolute path.
std::filesystem::path ExecutablePath();

// The folder that holds the running executable.
std::filesystem::path ExecutableFolder();

}  // namespace platform
