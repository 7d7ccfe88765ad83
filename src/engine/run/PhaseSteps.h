#pragma once
// Small steps that more than one phase of a run takes.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/formats/UpdateList.h"
#include "engine/run/RunReport.h"

namespace engine {

// Whether the disks can take the entries about to be fetched (by their decoded sizes); when not,
// the box says how much is needed on which disk, and the run has failed (status 3).
bool RoomOnDisks(const std::vector<File>& entries, const std::filesystem::path& clientFolder,
                 std::uint64_t reserveBytes, RunReport& report);

// A listed path as the server is asked for it (UTF-8); one too long to be asked whole is cut,
// and the player hears of it.
std::string RequestName(const std::u16string& path, RunReport& report);

}  // namespace engine
