#include "platform/TemporaryFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <set>

namespace platform {
namespace {

constexpr std::string_view kMarker = ".part-";
constexpr std::size_t kRandomLength = 6;

bool IsAlphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

int CreateTemporaryBeside(const std::filesystem::path& target, std::filesystem::path& temporary) {
  std::string pattern = target.native() + std::string(kMarker) + "XXXXXX";
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) {
    temporary = std::move(pattern);
  }
  return fd;
}

bool IsTemporaryName(std::string_view name, std::string_view targetName) {
  if (name.size() != targetName.size() + kMarker.size() + kRandomLength ||
      !name.starts_with(targetName) || name.substr(targetName.size(), kMarker.size()) != kMarker) {
    return false;
  }
  for (const char c : name.substr(targetName.size() + kMarker.size())) {
    if (!IsAlphanumeric(c)) {
      return false;
    }
  }
  return true;
}

std::size_t RemoveStaleTemporaries(const std::vector<std::filesystem::path>& targets) {
  std::map<std::filesystem::path, std::set<std::string>> byFolder;
  for (const auto& target : targets) {
    byFolder[target.parent_path()].insert(target.filename().native());
  }
  std::size_t removed = 0;
  for (const auto& [folder, names] : byFolder) {
    DIR* directory = ::opendir(folder.empty() ? "." : folder.c_str());
    if (directory == nullptr) {
      continue;  // no folder yet: nothing left there
    }
    const int folderFd = ::dirfd(directory);
    while (const dirent* item = ::readdir(directory)) {
      const std::string_view name = item->d_name;
      const auto marker = name.rfind(kMarker);
      if (marker == std::string_view::npos || names.contains(std::string(name))) {
        continue;
      }
      const std::string targetName(name.substr(0, marker));
      if (!names.contains(targetName) || !IsTemporaryName(name, targetName)) {
        continue;
      }
      struct stat info {};
      if (::fstatat(folderFd, item->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(info.st_mode) && ::unlinkat(folderFd, item->d_name, 0) == 0) {
        ++removed;
      }
    }
    ::closedir(directory);
  }
  return removed;
}

}  // namespace platform
