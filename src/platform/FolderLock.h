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

  enum class Status { Locked, HeldElsewhere, Unavailable };

  // Tries to take the folder's lock without waiting. Unavailable: the lock file cannot be made
  // (a read-only folder), so nobody can hold it; the caller decides.
  static Status TryLock(const std::filesystem::path& folder, std::optional<FolderLock>& lock);

  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&&) = delete;
  ~FolderLock();

 private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace platform
