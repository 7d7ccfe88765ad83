// The stream writer: decodes the bzip2 streams of a response as they arrive, hashes and writes
// each into its own file, and moves a file into place only when its stream ended and its digest
// matched. A response may carry several streams back to back; the decoder's end of stream says
// where the next file begins.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <stdexcept>
#include <utility>

#include "engine/Dialogs.h"
#include "engine/DiskPath.h"
#include "engine/DownloaderThread.h"
#include "engine/Fatal.h"
#include "engine/Messages.h"
#include "engine/Text.h"

namespace engine {
namespace {

constexpr std::size_t kBufferSize = 65536;
// A "BZ_Error" box shows at most this much of the bytes that could not be decoded.
constexpr std::size_t kMaxShownBytes = 2048;

std::u16string ErrorCode(int code) {
  return Utf8ToUtf16(std::to_string(code));
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = ::write(fd, data, size);
    if (wrote < 0 && errno == EINTR) {
      continue;
    }
    if (wrote <= 0) {
      return false;
    }
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace

std::size_t TDownloaderThread::StreamWriteCallback(char* data, std::size_t size, std::size_t count,
                                                   void* user) {
  auto* run = static_cast<TDownloaderThread*>(user);
  try {
    if (run->Terminated()) {
      return 0;
    }
    return run->WriteStream(data, size * count);
  } catch (...) {
    run->callbackError_ = std::current_exception();
    return 0;
  }
}

bool TDownloaderThread::OpenTarget(bool firstTarget, int checkLine) {
  const File& entry = (*files_)[current];
  std::u16string name = entry.path;
  if (firstTarget && name == Utf8ToUtf16(selfExecutable_.filename().string())) {
    name += u".new";
  }
  target_ = DiskPath(name);
  // A name of its own beside the target, which no listed file can share.
  std::string pattern = target_.string() + ".part-XXXXXX";
  file = ::mkstemp(pattern.data());
  if (file < 0) {
    const int code = errno;
    ShowMessageBox(entry.path, ErrorCode(code), DialogIcon::None);
    return false;
  }
  temporary_ = pattern;
  md5_.Reset();
  LAUNCHER_CHECK(BZ2_bzDecompressInit(&strm_, 0, 0) == BZ_OK, "Units\\DownloaderThread", checkLine);
  return true;
}

TDownloaderThread::Finish TDownloaderThread::FinishTarget() {
  const Md5Digest md = md5_.Final();
  BZ2_bzDecompressEnd(&strm_);
  const int fd = std::exchange(file, -1);
  const File& entry = (*files_)[current];
  if (md != entry.hash) {
    ::close(fd);
    ::unlink(temporary_.c_str());  // the old file (or none) stays in place
    ShowMessageBox(u"Hashes mismatch!", entry.path, DialogIcon::Error);
    digestMismatch_ = true;
    return Finish::Mismatch;
  }
  // A replaced file keeps its permissions; a new program or script becomes executable.
  struct stat existing {};
  mode_t mode = 0644;
  if (::stat(target_.c_str(), &existing) == 0) {
    mode = existing.st_mode & 07777;
  } else {
    char head[4] = {};
    if (::pread(fd, head, sizeof head, 0) >= 2 && (std::memcmp(head,
                                                               "\x7F"
                                                               "ELF",
                                                               4) == 0 ||
                                                   std::memcmp(head, "#!", 2) == 0)) {
      mode = 0755;
    }
  }
  const bool ok = ::fchmod(fd, mode) == 0 && ::close(fd) == 0 &&
                  ::rename(temporary_.c_str(), target_.c_str()) == 0;
  if (!ok) {
    const int code = errno;
    ::unlink(temporary_.c_str());
    ShowMessageBox(entry.path, ErrorCode(code), DialogIcon::None);
    return Finish::Failed;
  }
  finishedTarget_ = target_;
  return Finish::Done;
}

void TDownloaderThread::AbandonTarget() {
  if (file >= 0) {
    ::close(std::exchange(file, -1));
    ::unlink(temporary_.c_str());
    BZ2_bzDecompressEnd(&strm_);
  }
}

std::size_t TDownloaderThread::WriteStream(const char* data, std::size_t n) {
  const std::vector<File>& list = *files_;
  if (received == 0 && file < 0) {
    if (!OpenTarget(true, 243)) {
      return 0;
    }
    ui_.Synchronize([this] {
      settings.downloadLabel->SetVisible(true);
      settings.speedLabel->SetVisible(true);
    });
    ShowStatus(-kMsgDownloading, list[current].path);
    fields.SetFilePosition(0).SetFileMax(list[current].size).SetSpeed(u"");
    Apply();
    receivedAtLastTick = 0;
  }

  char buffer[kBufferSize];
  strm_.next_in = const_cast<char*>(data);
  strm_.avail_in = static_cast<unsigned>(n);
  std::size_t produced = 0;
  // Go on while input remains, and while the decoder filled the whole buffer: it may hold more
  // output of the input it already took.
  while (strm_.avail_in > 0 || produced == kBufferSize) {
    const unsigned consumedBefore = static_cast<unsigned>(n) - strm_.avail_in;
    strm_.next_out = buffer;
    strm_.avail_out = kBufferSize;
    bzResult = BZ2_bzDecompress(&strm_);
    produced = kBufferSize - strm_.avail_out;
    if (bzResult == BZ_OK || bzResult == BZ_STREAM_END) {
      md5_.Update(std::span(reinterpret_cast<const std::uint8_t*>(buffer), produced));
      if (!WriteAll(file, buffer, produced)) {
        // Nothing more goes through a handle that failed; the target's old file stays.
        const int code = errno;
        ShowMessageBox(list[current].path, ErrorCode(code), DialogIcon::None);
        AbandonTarget();
        return 0;
      }
    }
    if (bzResult == BZ_OK) {
      continue;
    }
    if (bzResult == BZ_STREAM_END) {
      if (FinishTarget() == Finish::Failed) {
        return 0;
      }
      produced = 0;
      do {
        ++current;
      } while (list[current].size == -1 && !list[current].path.empty());
      if (list[current].size == -1) {
        continue;  // the end: any further byte is surplus and fails below
      }
      if (!OpenTarget(false, 292)) {
        return 0;
      }
      ShowStatus(-kMsgDownloading, list[current].path);
      fields.SetFilePosition(0).SetFileMax(list[current].size);
      continue;
    }
    if (bzResult == BZ_DATA_ERROR_MAGIC) {
      // Not a bzip2 stream where one should begin (an error page): start the decoder afresh and
      // keep the empty target open, so that the request can be repeated from this entry.
      BZ2_bzDecompressEnd(&strm_);
      if (BZ2_bzDecompressInit(&strm_, 0, 0) != BZ_OK) {
        throw std::runtime_error("302");
      }
      received += consumedBefore;
      return 0;
    }
    // A damaged stream, or bytes after the last stream.
    if (file >= 0) {
      ::close(std::exchange(file, -1));
      ::unlink(temporary_.c_str());
    }
    BZ2_bzDecompressEnd(&strm_);
    std::u16string shown;
    for (std::size_t i = 0; i < std::min(n, kMaxShownBytes); ++i) {
      shown.push_back(static_cast<unsigned char>(data[i]));
    }
    ShowMessageBox(shown, u"BZ_Error: " + ErrorCode(bzResult), DialogIcon::None);
    return 0;
  }
  ReportDownloadProgress(static_cast<std::int64_t>(n));
  return n;
}

void TDownloaderThread::CreateTargetFolders() {
  std::set<std::u16string> folders;
  for (const File& entry : *files_) {
    const auto cut = entry.path.find_last_of(u"\\:");
    if (cut == std::u16string::npos) {
      continue;
    }
    const std::u16string folder = entry.path.substr(0, cut + 1);
    for (std::size_t at = folder.find(u'\\'); at != std::u16string::npos;
         at = folder.find(u'\\', at + 1)) {
      folders.insert(folder.substr(0, at));
    }
  }
  for (const auto& folder : folders) {
    const std::string disk = DiskPath(folder);
    struct stat info {};
    if (::stat(disk.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      continue;
    }
    if (::mkdir(disk.c_str(), 0755) != 0) {
      ShowMessageBox(folder, ErrorCode(errno), DialogIcon::None);
    }
  }
}

}  // namespace engine
