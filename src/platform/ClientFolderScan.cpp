#include "platform/ClientFolderScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/TemporaryFiles.h"

namespace platform {
namespace {

constexpr std::string_view kMarker = ".part-";

// A target's name in its folder, with its place in the caller's order.
using Named = std::pair<std::string_view, std::size_t>;

Seen FromEntryType(unsigned char type) {
  switch (type) {
    case DT_REG:
      return Seen::PlainFile;
    case DT_DIR:
      return Seen::Folder;
    default:
      return Seen::Unknown;  // a link is followed by whoever opens it: the disk decides
  }
}

}  // namespace

FolderScan ScanClientFolders(const std::vector<std::string>& targets) {
  FolderScan scan;
  scan.seen.assign(targets.size(), Seen::Missing);
  std::unordered_map<std::string_view, std::vector<Named>> byFolder;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const std::string_view text = targets[i];
    const std::size_t slash = text.rfind('/');
    // A file at the root keeps "/" as its folder; a bare name is in the working folder.
    const std::string_view folder = slash == std::string_view::npos
                                        ? std::string_view()
                                        : text.substr(0, slash == 0 ? 1 : slash);
    byFolder[folder].emplace_back(slash == std::string_view::npos ? text : text.substr(slash + 1),
                                  i);
  }
  for (auto& [folder, names] : byFolder) {
    std::sort(names.begin(), names.end());
    const auto sameName = [&names](std::string_view name) {
      return std::equal_range(names.begin(), names.end(), Named{name, 0},
                              [](const Named& a, const Named& b) { return a.first < b.first; });
    };
    const std::string opened = folder.empty() ? std::string(".") : std::string(folder);
    DIR* directory = ::opendir(opened.c_str());
    if (directory == nullptr) {
      if (errno != ENOENT && errno != ENOTDIR) {
        for (const auto& [name, index] : names) {
          scan.seen[index] = Seen::Unknown;  // unreadable, not absent
        }
      }
      continue;  // no folder yet: nothing there
    }
    const int folderFd = ::dirfd(directory);
    while (const dirent* item = ::readdir(directory)) {
      const std::string_view name = item->d_name;
      const auto [first, last] = sameName(name);
      if (first != last) {
        for (auto target = first; target != last; ++target) {
          scan.seen[target->second] = FromEntryType(item->d_type);
        }
        continue;  // a target itself, whatever its name looks like
      }
      const auto marker = name.rfind(kMarker);
      if (marker == std::string_view::npos) {
        continue;
      }
      const std::string_view targetName = name.substr(0, marker);
      const auto [from, to] = sameName(targetName);
      if (from == to || !IsTemporaryName(name, targetName)) {
        continue;
      }
      struct stat info {};
      if (::fstatat(folderFd, item->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(info.st_mode) && ::unlinkat(folderFd, item->d_name, 0) == 0) {
        ++scan.removedTemporaries;
      }
    }
    ::closedir(directory);
  }
  return scan;
}

}  // namespace platform
