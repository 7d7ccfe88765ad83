/*
 * Makes temporaries beside their target and recognises them later by name; both sides build on the
 * same marker and six-character ending, so they must change together.
 */
#include "platform/TemporaryFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {
namespace {

constexpr std::size_t kRandomLength = 6;

bool IsAlphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

int CreateTemporaryBeside(const std::filesystem::path& target, std::filesystem::path& temporary) {
  std::string pattern = target.native() + std::string(kTemporaryMarker) + "XXXXXX";
  // mkostemp replaces the six X's in the string itself, so afterwards it holds the real path.
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) {
    temporary = std::move(pattern);
  }
  return fd;
}

bool IsTemporaryName(std::string_view name, std::string_view targetName) {
  // The length is compared first, which keeps both substr positions in range: "a.bin" needs 5 + 6
  // + 6 = 17 characters.
  if (name.size() != targetName.size() + kTemporaryMarker.size() + kRandomLength ||
      !name.starts_with(targetName) ||
      name.substr(targetName.size(), kTemporaryMarker.size()) != kTemporaryMarker) {
    return false;
  }
  for (const char c : name.substr(targetName.size() + kTemporaryMarker.size())) {
    if (!IsAlphanumeric(c)) {
      return false;
    }
  }
  return true;
}

}  // namespace platform
