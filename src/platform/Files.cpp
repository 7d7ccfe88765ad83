/*
 * Reads, replaces and flushes files through POSIX calls. Reads gather blocks until the limit or
 * the end of the file; a replacement goes through a temporary from CreateTemporaryBeside and ends
 * with SyncFolder. The reading and replacing functions throw FileError, while the two flush
 * functions return an errno for the caller to judge.
 */
#include "platform/Files.h"

#include "platform/TemporaryFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace platform {
namespace {

struct FileDescriptor {
  int fd = -1;
  ~FileDescriptor() {
    if (fd >= 0) {
      ::close(fd);
    }
  }
};

}  // namespace

// The base is built first, so the message reads the path before it is moved into the member.
FileError::FileError(const std::string& what, std::filesystem::path path, int code)
    : std::runtime_error(what + " " + path.string() + ": " + std::strerror(code)),
      path_(std::move(path)),
      code_(code) {}

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& file) {
  return ReadFilePrefix(file, SIZE_MAX);
}

std::vector<std::uint8_t> ReadFilePrefix(const std::filesystem::path& file, std::size_t limit) {
  FileDescriptor in{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) {
    throw FileError("Cannot open", file, errno);
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  while (bytes.size() < limit) {
    const std::size_t want = std::min(sizeof buffer, limit - bytes.size());
    const ssize_t got = ::read(in.fd, buffer, want);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw FileError("Cannot read", file, errno);
    }
    if (got == 0) {
      return bytes;
    }
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  return bytes;
}

// The order matters: contents and mode are flushed before the rename makes them visible, and the
// folder is flushed last so that the new name lasts.
void ReplaceFileAtomically(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                           std::filesystem::perms mode) {
  std::filesystem::path temporary;
  FileDescriptor out{CreateTemporaryBeside(file, temporary)};
  if (out.fd < 0) {
    throw FileError("Cannot create", file, errno);
  }
  auto fail = [&](const char* what) {
    // unlink may change errno, so the cause is saved first.
    const int code = errno;
    ::unlink(temporary.c_str());
    throw FileError(what, file, code);
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(out.fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) {
        continue;
      }
      fail("Cannot write");
    }
    done += static_cast<std::size_t>(wrote);
  }
  // The umask may have narrowed the mode given to open(); set it exactly.
  if (::fchmod(out.fd, static_cast<mode_t>(mode)) != 0 || ::fsync(out.fd) != 0) {
    fail("Cannot write");
  }
  // close can report a late write error, so it is checked before the rename; fd becomes -1 either
  // way, so the destructor does not close the same number a second time.
  if (::close(out.fd) != 0) {
    out.fd = -1;
    fail("Cannot write");
  }
  out.fd = -1;
  if (::rename(temporary.c_str(), file.c_str()) != 0) {
    fail("Cannot replace");
  }
  const auto folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
  if (const int code = SyncFolder(folder); code != 0) {
    // The rename is already done here, so the file has its new contents although an error is
    // thrown.
    throw FileError("Cannot write", folder, code);
  }
}

int SyncFileSystemOf(const std::filesystem::path& path) {
  // syncfs needs only some descriptor on the file system, so opening for reading is enough.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return errno;
  }
  const int result = ::syncfs(fd) == 0 ? 0 : errno;
  ::close(fd);
  return result;
}

std::uint64_t FileSystemOf(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_dev) : 0;
}

int SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return errno;
  }
  const int result = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return result;
}

}  // namespace platform
