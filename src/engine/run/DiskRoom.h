#pragma once
// Before anything is fetched: whether the files fit on the disks they go to, by the decoded
// sizes the list gives. A file whose list gives none counts for nothing here; the writer's own
// reserve (DiskSpace) still stops it before it fills a disk.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "engine/formats/UpdateList.h"

namespace engine {

// A disk without room for what the run is about to write.
struct DiskShortfall {
  std::filesystem::path folder;  // a folder on that disk that receives files
  std::uint64_t needed = 0;      // bytes the files need there, at the least
  std::uint64_t free = 0;        // bytes free on it
  std::uint64_t reserve = 0;     // bytes the launcher keeps free on every disk
};

// What the entries to fetch (neither current nor the end) need on each disk is the larger of
// two figures, each of which the run cannot do without: what the disk holds more at the end
// (each decoded size less the file it replaces), and the largest file, whose temporary stands
// beside the old file until it is put in place. Only a run that could never fit is refused.
// `files` name paths below `clientFolder`, whose folders exist.
std::optional<DiskShortfall> FindDiskShortfall(const std::vector<File>& files,
                                               const std::filesystem::path& clientFolder,
                                               std::uint64_t reserveBytes);

}  // namespace engine
