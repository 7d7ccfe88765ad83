#pragma once
#include <string>

namespace engine {

// A path of the update list or the settings ("\\" between folders) as a path on this system's
// disk, UTF-8.
std::string DiskPath(const std::u16string& listedPath);

}  // namespace engine
