// Self-replacement: when the update list names a launcher with another digest, the run fetches
// it beside the running one and puts it in place. On Windows a small script does the swap after
// the launcher has ended; here the verified file is renamed over the running one and started in
// this process's place, with the same arguments.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
  finishedTarget_.clear();
  const bool ok = Perform(easyHandle_);
  // A transfer that ended without the whole stream, or whose digest did not match, replaces
  // nothing: the running launcher stays.
  if (!ok || current == 0) {
    AbandonTarget();
    current = 0;  // the report names the launcher's entry
    if (!Terminated()) {
      ReportFailedTransfer();
    }
    return SelfOutcome::DownloadFailed;
  }
  if (digestMismatch_ || finishedTarget_.empty()) {
    ShowStatus(kMsgCouldNotUpdate);
    Apply();
    return SelfOutcome::DownloadFailed;
  }
  curl_easy_cleanup(easyHandle_);
  easyHandle_ = nullptr;

  // The writer put the verified file at <path>.new when the entry names the running launcher,
  // else at <path> itself; only that file is ever started.
  struct stat running {};
  const mode_t mode =
      (::stat(selfExecutable_.c_str(), &running) == 0 ? (running.st_mode & 07777) : 0755) | 0111;
  const std::filesystem::path written = std::filesystem::absolute(finishedTarget_);
  std::filesystem::path start = selfExecutable_;
  bool swapped = false;
  if (finishedTarget_.string().ends_with(".new")) {
    swapped = ::chmod(written.c_str(), mode) == 0 &&
              ::rename(written.c_str(), selfExecutable_.c_str()) == 0;
  } else {
    // The entry names another file: that file becomes the launcher, the old one goes.
    start = written;
    swapped = ::chmod(start.c_str(), mode) == 0;
    if (swapped) {
      ::unlink(selfExecutable_.c_str());
    }
  }
  if (!swapped || !restart_(start)) {
    const int failure = errno;
    ShowMessageBox(Utf8ToUtf16(start.string()), Utf8ToUtf16(std::to_string(failure)),
                   DialogIcon::None);
    ShowStatus(kMsgCouldNotUpdate);
    Apply();
    return SelfOutcome::DownloadFailed;
  }
  return SelfOutcome::Replaced;
}

}  // namespace engine
