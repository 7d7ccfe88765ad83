#pragma once
// Whole-file reading and crash-safe replacement of files.

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// A file-system failure: the path it concerns and the decimal system error code (errno).
class FileError : public std::runtime_error {
 public:
  FileError(const std::string& what, std::filesystem::path path, int code);
  const std::filesystem::path& Path() const { return path_; }
  int Code() const { return code_; }

 private:
  std::filesystem::path path_;
  int code_;
};

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& file);

// Reads at most `limit` bytes from the start of a file.
std::vector<std::uint8_t> ReadFilePrefix(const std::filesystem::path& file, std::size_t limit);

// Flushes a folder's entries (names created, renamed or removed in it) to disk. Returns 0, or the
// errno of the failure.
int SyncFolder(const std::filesystem::path& folder);

// Flushes everything written to the file system that holds `path` (data and names alike), and
// reports a write-back error of any file on it. Returns 0, or the errno of the failure. One call
// does what an fsync of every file and folder written there would do, for a fraction of the
// time when the files are many and small.
int SyncFileSystemOf(const std::filesystem::path& path);

// The device of the file system that holds `path`; 0 when it cannot be told.
std::uint64_t FileSystemOf(const std::filesystem::path& path);

// Writes the bytes to a temporary sibling, flushes it to disk, renames it over `file` and flushes
// the folder, so that readers see either the old or the new contents, never a part, and a power
// loss after the return keeps the new contents. `mode` sets the permission bits.
void ReplaceFileAtomically(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                           std::filesystem::perms mode = std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_write |
                                                         std::filesystem::perms::group_read |
                                                         std::filesystem::perms::others_read);

}  // namespace platform
