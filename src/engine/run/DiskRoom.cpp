#include "engine/run/DiskRoom.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/formats/DiskPath.h"
#include "platform/ClientFolderScan.h"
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
std::uint64_t ReplacedBytes(const std::string& target) {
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
  // Path texts, not path objects: a fresh install of tens of thousands of files would spend
  // more on splitting paths than on the calls below.
  std::map<std::string, std::uint64_t, std::less<>> folderDisks;
  for (const File& entry : files) {
    if (entry.current || entry.end || entry.skipped || !entry.decodedSize) {
      continue;
    }
    const auto decoded = static_cast<std::uint64_t>(*entry.decodedSize);
    const std::string target = ClientPathText(clientFolder, entry.path);
    const std::string_view folder = platform::FolderOfPathText(target);
    auto disk = folderDisks.find(folder);
    if (disk == folderDisks.end()) {
      disk =
          folderDisks.emplace(folder, platform::FileSystemOf(std::filesystem::path(folder))).first;
    }
    DiskNeed& need = needs[disk->second];
    if (need.folder.empty()) {
      need.folder = std::filesystem::path(folder);
    }
    // What the scan before the check saw needs no second look: nothing there gives nothing back.
    const std::uint64_t replaced = NoFileSeen(entry) ? 0 : ReplacedBytes(target);
    need.growth = SaturatingAdd(need.growth, decoded - std::min(decoded, replaced));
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
