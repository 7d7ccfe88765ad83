#include "engine/run/FileMD5.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/formats/Dialogs.h"
#include "engine/formats/Text.h"

namespace engine {

bool FileMD5(const std::filesystem::path& file, const std::u16string& shownPath, Md5Digest& digest,
             std::stop_token stop) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    ShowMessageBox(shownPath, Utf8ToUtf16(std::to_string(code)), DialogIcon::None,
                   Utf8ToUtf16("Cannot read " + file.string() + ": " + std::strerror(code)));
    return false;
  }
  Md5 md5;
  std::vector<std::uint8_t> buffer(65536);
  for (;;) {
    if (stop.stop_requested()) {
      ::close(fd);
      return false;
    }
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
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
