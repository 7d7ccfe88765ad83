#include "platform/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {

FolderLock::Status FolderLock::TryLock(const std::filesystem::path& folder,
                                       std::optional<FolderLock>& lock) {
  // Close-on-exec: a launcher that replaces itself gives the lock up with its old image, and
  // the game it starts never holds it.
  const int fd =
      ::open((folder / kFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    return Status::Unavailable;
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
