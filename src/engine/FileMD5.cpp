/*
 * Computes a file's MD5 through plain POSIX reads, so one fixed buffer serves a file of whatever
 * size; digest is left untouched when the open fails.
 */
#include "engine/FileMD5.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "engine/Dialogs.h"
#include "engine/DiskPath.h"
#include "engine/Text.h"

namespace engine {

bool FileMD5(const std::u16string& path, Md5Digest& digest) {
  const int fd = ::open(DiskPath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ShowMessageBox(path, Utf8ToUtf16(std::to_string(errno)), DialogIcon::None);
    return false;
  }
  Md5 md5;
  std::vector<std::uint8_t> buffer(65536);
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    // A signal interrupted the read before it delivered data, so the same read is repeated.
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    md5.Update(std::span(buffer.data(), static_cast<std::size_t>(got)));
  }
  ::close(fd);
  digest = md5.Final();
  return true;
}

}  // namespace engine
