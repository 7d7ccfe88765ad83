#include "platform/ClientFolderScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/TemporaryFiles.h"

namespace platform {
namespace {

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

using FolderNames = std::pair<const std::string_view, std::vector<Named>>;

constexpr std::size_t kFoldersPerThread = 64;
constexpr std::size_t kMostThreads = 4;

// Reads one folder: marks what stands at each of its targets' places, removes their temporaries,
// and returns how many went.
std::size_t ScanFolder(FolderNames& folderNames, std::vector<Seen>& seen) {
  const std::string_view folder = folderNames.first;
  std::vector<Named>& names = folderNames.second;
  std::sort(names.begin(), names.end());
  const auto sameName = [&names](std::string_view name) {
    return std::equal_range(names.begin(), names.end(), Named{name, 0},
                            [](const Named& a, const Named& b) { return a.first < b.first; });
  };
  DIR* directory = ::opendir(std::string(folder).c_str());
  if (directory == nullptr) {
    if (errno != ENOENT && errno != ENOTDIR) {
      for (const auto& [name, index] : names) {
        seen[index] = Seen::Unknown;  // unreadable, not absent
      }
    }
    return 0;  // no folder yet: nothing there
  }
  std::size_t removed = 0;
  const int folderFd = ::dirfd(directory);
  while (const dirent* item = ::readdir(directory)) {
    const std::string_view name = item->d_name;
    const auto [first, last] = sameName(name);
    if (first != last) {
      for (auto target = first; target != last; ++target) {
        seen[target->second] = FromEntryType(item->d_type);
      }
      continue;  // a target itself, whatever its name looks like
    }
    const auto marker = name.rfind(kTemporaryMarker);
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
      ++removed;
    }
  }
  ::closedir(directory);
  return removed;
}

// Every `step`th folder from `first` on.
std::size_t ScanEvery(const std::vector<FolderNames*>& folders, std::size_t first, std::size_t step,
                      std::vector<Seen>& seen) {
  std::size_t removed = 0;
  for (std::size_t i = first; i < folders.size(); i += step) {
    removed += ScanFolder(*folders[i], seen);
  }
  return removed;
}

}  // namespace

std::string_view FolderOfPathText(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) {
    return ".";
  }
  return path.substr(0, slash == 0 ? 1 : slash);
}

FolderScan ScanClientFolders(const std::vector<std::string>& targets) {
  FolderScan scan;
  scan.seen.assign(targets.size(), Seen::Missing);
  std::unordered_map<std::string_view, std::vector<Named>> byFolder;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const std::string_view text = targets[i];
    const std::size_t slash = text.rfind('/');
    byFolder[FolderOfPathText(text)].emplace_back(
        slash == std::string_view::npos ? text : text.substr(slash + 1), i);
  }
  std::vector<FolderNames*> folders;
  folders.reserve(byFolder.size());
  for (auto& entry : byFolder) {
    folders.push_back(&entry);
  }
  // Reading folders is mostly waiting on the system: a tree of a thousand folders goes faster on
  // a few threads. Each target is in one folder, so the threads write different marks.
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t threads =
      std::clamp<std::size_t>(folders.size() / kFoldersPerThread, 1, std::min(cores, kMostThreads));
  std::vector<std::size_t> removed(threads, 0);
  {
    std::vector<std::jthread> helpers;
    for (std::size_t t = 1; t < threads; ++t) {
      helpers.emplace_back([&, t] { removed[t] = ScanEvery(folders, t, threads, scan.seen); });
    }
    removed[0] = ScanEvery(folders, 0, threads, scan.seen);
  }
  for (const std::size_t count : removed) {
    scan.removedTemporaries += count;
  }
  return scan;
}

}  // namespace platform
