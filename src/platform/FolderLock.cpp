#include "platform/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {

FolderLock::Status FolderLock::TryLock(const std::filesystem::path& folder,
                                       std::optional<FolderLock>& lock) {
  const std::filesystem::path file = folder / kFileName;
  // Close-on-exec: a launcher that replaces itself gives the lock up with its old image, and
  // the game it starts never holds it. No following links, and no waiting for a pipe's other
  // end: whatever stands there is looked at, never through.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0) {
    struct stat status {};
    const bool somethingElse = ::lstat(file.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
    return somethingElse ? Status::NotAFile : Status::Unavailable;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return Status::NotAFile;
  }
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) {
      continue;
    }
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return held ? Status::HeldElsewhere : Status::Unavailable;
  }
  lock.emplace(FolderLock(fd));
  return Status::Locked;
}

FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FolderLock::~FolderLock() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

}  // namespace platform
