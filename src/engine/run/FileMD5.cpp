#include "engine/run/FileMD5.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/formats/Text.h"

namespace engine {

namespace {

// Reads the file in chunks into `hash` (Md5 or Sha256); false when it cannot be opened (after
// the box) or on a stop.
template <typename Hash>
bool HashFile(const std::filesystem::path& file, const std::u16string& shownPath, Hash& hash,
              RunBoxes& boxes, std::stop_token stop) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    RunProblem problem;
    problem.kind = RunProblem::Kind::FileFailed;
    problem.path = shownPath;
    problem.code = code;
    problem.detail = Utf8ToUtf16("Cannot read " + file.string() + ": " + std::strerror(code));
    boxes.Show(problem);
    return false;
  }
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
    hash.Update(std::span(buffer.data(), static_cast<std::size_t>(got)));
  }
  ::close(fd);
  return true;
}

}  // namespace

bool FileMD5(const std::filesystem::path& file, const std::u16string& shownPath, Md5Digest& digest,
             RunBoxes& boxes, std::stop_token stop) {
  Md5 md5;
  if (!HashFile(file, shownPath, md5, boxes, std::move(stop))) {
    return false;
  }
  digest = md5.Final();
  return true;
}

bool FileSha256(const std::filesystem::path& file, const std::u16string& shownPath,
                Sha256Digest& digest, RunBoxes& boxes, std::stop_token stop) {
  Sha256 sha256;
  if (!HashFile(file, shownPath, sha256, boxes, std::move(stop))) {
    return false;
  }
  digest = sha256.Final();
  return true;
}

}  // namespace engine
