// Self-replacement: when the update list names a launcher with another digest, the run fetches
// it beside the running one and puts it in place. On Windows a small script does the swap after
// the launcher has ended; here the verified file is renamed over the running one and started in
// this process's place, with the same arguments.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "engine/Dialogs.h"
#include "engine/DownloaderThread.h"
#include "engine/FileMD5.h"
#include "engine/Messages.h"
#include "engine/Requests.h"
#include "engine/SelfUpdateScript.h"
#include "engine/Text.h"

namespace engine {

TDownloaderThread::SelfOutcome TDownloaderThread::ReplaceSelf(const SelfEntry& self) {
  Md5Digest digest{};
  if (!FileMD5(Utf8ToUtf16(selfExecutable_.string()), digest)) {
    digest = Md5Digest{};
  }
  if (HexDigest(digest) == self.hash) {
    return SelfOutcome::Current;
  }
  ShowStatus(-kMsgDownloading, self.path);
  Apply();

  std::vector<File>& files = *files_;
  files.clear();
  files.emplace_back(false, true, self.path, self.hash.c_str(), self.size);
  File sentinel;
  sentinel.size = -1;
  files.push_back(sentinel);
  current = 0;
  totalSize = self.size;
  received = 0;

  url = SelfFileUrl(Utf16ToUtf8(settings.baseUrl), ToUtf8(self.path));
  curl_easy_setopt(easyHandle_, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easyHandle_, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easyHandle_, CURLOPT_WRITEFUNCTION, &TDownloaderThread::StreamWriteCallback);
  SetCommonOptions(easyHandle_);
  lastTick = Tick();
  const bool ok = Perform(easyHandle_);
  // A transfer that ended without the whole stream, or whose digest did not match, replaces
  // nothing: the running launcher stays.
  if (!ok || current == 0) {
    AbandonTarget();
    if (!Terminated()) {
      ReportFailedTransfer();
    }
    return SelfOutcome::DownloadFailed;
  }
  if (digestMismatch_) {
    ShowStatus(kMsgCouldNotUpdate);
    Apply();
    return SelfOutcome::DownloadFailed;
  }
  curl_easy_cleanup(easyHandle_);
  easyHandle_ = nullptr;

  // The writer wrote <path>.new when the entry names the running launcher, else <path>.
  const std::filesystem::path written = DiskPath(self.path);
  std::filesystem::path fresh = written;
  fresh += ".new";
  struct stat running {};
  const mode_t mode =
      ::stat(selfExecutable_.c_str(), &running) == 0 ? (running.st_mode & 07777) : 0755;
  std::filesystem::path start = selfExecutable_;
  int failure = 0;
  if (std::filesystem::exists(fresh)) {
    if (::chmod(fresh.c_str(), mode | 0111) != 0 ||
        ::rename(fresh.c_str(), selfExecutable_.c_str()) != 0) {
      failure = errno;
    }
  } else {
    // The entry names another file: that file becomes the launcher, the old one goes.
    start = std::filesystem::absolute(written);
    if (::chmod(start.c_str(), mode | 0111) != 0) {
      failure = errno;
    } else {
      ::unlink(selfExecutable_.c_str());
    }
  }
  if (failure != 0) {
    ShowMessageBox(Utf8ToUtf16(start.string()), Utf8ToUtf16(std::to_string(failure)),
                   DialogIcon::None);
    ShowStatus(kMsgCouldNotUpdate);
    Apply();
    return SelfOutcome::DownloadFailed;
  }
  restart_(start);
  return SelfOutcome::Replaced;
}

}  // namespace engine
