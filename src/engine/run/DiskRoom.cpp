#include "engine/run/DiskRoom.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdint>
#include <map>

#include "engine/formats/DiskPath.h"
#include "platform/Files.h"

namespace engine {
namespace {

struct DiskNeed {
  std::filesystem::path folder;
  std::uint64_t growth = 0;
  std::uint64_t largest = 0;
};

// A hostile list may give sizes whose sum does not fit: such a sum is simply too much.
std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// The bytes a file that is replaced gives back; nothing for a folder or a missing file.
std::uint64_t ReplacedBytes(const std::filesystem::path& target) {
  struct stat info {};
  if (::lstat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return 0;
  }
  return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace

std::optional<DiskShortfall> FindDiskShortfall(const std::vector<File>& files,
                                               const std::filesystem::path& clientFolder,
                                               std::uint64_t reserveBytes) {
  std::map<std::uint64_t, DiskNeed> needs;  // by file system
  std::map<std::filesystem::path, std::uint64_t> folderDisks;
  for (const File& entry : files) {
    if (entry.current || entry.end || entry.skipped || !entry.decodedSize) {
      continue;
    }
    const auto decoded = static_cast<std::uint64_t>(*entry.decodedSize);
    const std::filesystem::path target = ClientPath(clientFolder, entry.path);
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    auto disk = folderDisks.find(folder);
    if (disk == folderDisks.end()) {
      disk = folderDisks.emplace(folder, platform::FileSystemOf(folder)).first;
    }
    DiskNeed& need = needs[disk->second];
    if (need.folder.empty()) {
      need.folder = folder;
    }
    need.growth = SaturatingAdd(need.growth, decoded - std::min(decoded, ReplacedBytes(target)));
    need.largest = std::max(need.largest, decoded);
  }
  for (const auto& [device, need] : needs) {
    struct statvfs info {};
    if (::statvfs(need.folder.c_str(), &info) != 0) {
      continue;  // unknown: the writer's reserve still holds
    }
    const std::uint64_t free = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    const std::uint64_t needed = std::max(need.growth, need.largest);
    if (free < reserveBytes || free - reserveBytes < needed) {
      return DiskShortfall{need.folder, needed, free, reserveBytes};
    }
  }
  return std::nullopt;
}

}  // namespace engine
