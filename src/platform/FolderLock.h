#pragma once
// One launcher at a time per client folder: a lock on a file in the folder, held while the
// launcher runs and released by the system when the process ends, however it ends.

#include <filesystem>
#include <optional>

namespace platform {

class FolderLock {
 public:
  // The lock file's name inside the folder.
  static constexpr const char* kFileName = ".launcher.lock";

  enum class Status {
    Locked,
    HeldElsewhere,
    // The lock file cannot be made (a read-only folder), so nobody can hold it; the caller
    // decides.
    Unavailable,
    // Something other than a plain file stands at the lock file's name (a link, a folder, a
    // pipe). Nobody could hold a lock there, and going on unlocked would let two launchers work
    // on the same files, so it is not taken for an unavailable lock.
    NotAFile,
  };

  // Tries to take the folder's lock without waiting.
  static Status TryLock(const std::filesystem::path& folder, std::optional<FolderLock>& lock);

  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&&) = delete;
  ~FolderLock();

 private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace platform
