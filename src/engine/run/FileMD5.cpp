/*
 * One read loop feeds whichever hash it is given, and the two digest methods differ only in the
 * hash they pass and finish. The digest is written only after Read returns true, so a failed open
 * or a stop leaves the caller's value as it was. The free functions build a hasher, with its
 * buffer, for a single call.
 */
#include "engine/run/FileMD5.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/formats/Text.h"

namespace engine {

template <typename Hash>
bool FileHasher::Read(const PathText& file, const std::u16string& shownPath, Hash& hash,
                      RunBoxes& boxes, const std::stop_token& stop) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Saved at once, since building the strings below may change errno.
    const int code = errno;
    RunProblem problem;
    problem.kind = RunProblem::Kind::FileFailed;
    problem.path = shownPath;
    problem.code = code;
    problem.detail = Utf8ToUtf16("Cannot read " + std::filesystem::path(file).string() + ": " +
                                 std::strerror(code));
    boxes.Show(problem);
    return false;
  }
  // The hash is shared between files, and a stopped read leaves it half fed.
  hash.Reset();
  for (;;) {
    if (stop.stop_requested()) {
      ::close(fd);
      return false;
    }
    const ssize_t got = ::read(fd, buffer_.data(), buffer_.size());
    // A signal that interrupts the read is no end of the file, so the same read is tried again.
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    // Only the bytes just read count: 70,000 bytes may come as 65,536 and then 4,464, with old
    // data behind them in the buffer.
    hash.Update(std::span(buffer_.data(), static_cast<std::size_t>(got)));
  }
  ::close(fd);
  return true;
}

bool FileHasher::Md5Of(const PathText& file, const std::u16string& shownPath, Md5Digest& digest,
                       RunBoxes& boxes, const std::stop_token& stop) {
  if (!Read(file, shownPath, md5_, boxes, stop)) {
    return false;
  }
  digest = md5_.Final();
  return true;
}

bool FileHasher::Sha256Of(const PathText& file, const std::u16string& shownPath,
                          Sha256Digest& digest, RunBoxes& boxes, const std::stop_token& stop) {
  if (!Read(file, shownPath, sha256_, boxes, stop)) {
    return false;
  }
  digest = sha256_.Final();
  return true;
}

bool FileMD5(const std::filesystem::path& file, const std::u16string& shownPath, Md5Digest& digest,
             RunBoxes& boxes, std::stop_token stop) {
  return FileHasher().Md5Of(file.native(), shownPath, digest, boxes, stop);
}

bool FileSha256(const std::filesystem::path& file, const std::u16string& shownPath,
                Sha256Digest& digest, RunBoxes& boxes, std::stop_token stop) {
  return FileHasher().Sha256Of(file.native(), shownPath, digest, boxes, stop);
}

}  // namespace engine
