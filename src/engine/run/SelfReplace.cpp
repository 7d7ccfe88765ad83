// Self-replacement: when the update list names a launcher with another digest, the run fetches
// it beside the running one and puts it in place. On Windows a small script does the swap after
// the launcher has ended; here the verified file is renamed over the running one and started in
// this process's place, with the same arguments.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/formats/DiskPath.h"
#include "engine/formats/Messages.h"
#include "engine/formats/Requests.h"
#include "engine/formats/Text.h"
#include "engine/run/CurlSession.h"
#include "engine/run/DownloaderThread.h"
#include "engine/run/FileMD5.h"
#include "engine/run/SelfUpdateScript.h"
#include "platform/Files.h"

namespace engine {

TDownloaderThread::SelfOutcome TDownloaderThread::ReplaceSelf(const SelfEntry& self) {
  // The running launcher by its own path: any folder name, even one that no list path could
  // spell, hashes the file that is really running.
  // A launcher that checks signatures goes by the SHA-256 alone, as it does for every file.
  if (Signed()) {
    Sha256Digest digest{};
    if (self.sha256 &&
        FileSha256(selfExecutable_, Utf8ToUtf16(selfExecutable_.string()), digest, boxes_) &&
        digest == *self.sha256) {
      return SelfOutcome::Current;
    }
  } else {
    Md5Digest digest{};
    if (!FileMD5(selfExecutable_, Utf8ToUtf16(selfExecutable_.string()), digest, boxes_)) {
      digest = Md5Digest{};
    }
    if (HexDigest(digest) == self.hash) {
      return SelfOutcome::Current;
    }
  }
  if (settings.startedBySelfReplacement) {
    // Replacing again would start the same chain anew on every start, downloading the launcher
    // each time: the player gets a working launcher and the operator a hint instead.
    RunProblem problem;
    problem.kind = RunProblem::Kind::ReplacedAgain;
    problem.message = Utf8ToUtf16(self.hash);
    Box(problem);
    return SelfOutcome::Current;
  }
  EnterPhase(RunPhase::Self);
  ShowStatus(-kMsgDownloading, DisplayPath(self.path));
  ApplyFields();

  std::vector<File> entries;
  entries.emplace_back(false, true, self.path, self.hash.c_str(), self.size);
  entries.back().sha256 = self.sha256;
  entries.back().decodedSize = self.decodedSize;
  entries.push_back(File::EndSentinel());
  if (!RoomOnDisks(entries)) {
    return SelfOutcome::DownloadFailed;
  }
  StreamWriter writer(WriterOptions(), entries, *this);
  writer_ = &writer;
  totalSize = self.size;
  received = 0;
  writer.Begin(0);

  url = SelfFileUrl(Utf16ToUtf8(settings.baseUrl), RequestName(self.path));
  curl_easy_setopt(curl_->easy(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl_->easy(), CURLOPT_WRITEDATA, this);
  curl_easy_setopt(curl_->easy(), CURLOPT_WRITEFUNCTION, &TDownloaderThread::StreamWriteCallback);
  SetCommonOptions();
  writer.LimitResponse(1);
  BeginAnswer(writer);
  lastTick = Tick();
  bool ok = false;
  try {
    ok = FinishAnswer(writer, Perform(), "GET");
  } catch (...) {
    writer_ = nullptr;
    throw;
  }
  writer_ = nullptr;
  // A transfer that ended without the whole stream, or whose digest did not match, replaces
  // nothing: the running launcher stays.
  if (ok && writer.Current() == 0) {
    transferFailure_ = Utf8ToUtf16("GET " + url + ": the answer ended before the whole stream");
  }
  if (!ok || writer.Current() == 0 || Terminated()) {
    writer.Abandon();
    writer.Discard();
    if (!Terminated()) {
      ReportFailedTransfer(self.path);
    }
    return SelfOutcome::DownloadFailed;
  }
  if (!writer.Commit()) {
    ReportFailedRun();
    return SelfOutcome::DownloadFailed;
  }
  if (writer.DigestMismatch() || writer.LastFinished().empty()) {
    ReportFailedRun();
    return SelfOutcome::DownloadFailed;
  }

  // The writer put the verified file at <path>.new when the entry names the running launcher,
  // else at <path> itself; only that file is ever started. Its bytes are on the disk already;
  // the folder is flushed after the rename, so that a power loss never leaves a launcher that
  // cannot start.
  struct stat running {};
  const mode_t mode =
      (::stat(selfExecutable_.c_str(), &running) == 0 ? (running.st_mode & 07777) : 0755) | 0111;
  const std::filesystem::path written = std::filesystem::absolute(writer.LastFinished());
  std::filesystem::path start = selfExecutable_;
  bool swapped = false;
  if (written.native().ends_with(".new")) {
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
  if (swapped) {
    for (const auto& folder : {start.parent_path(), selfExecutable_.parent_path()}) {
      if (const int code = platform::SyncFolder(folder); code != 0) {
        errno = code;
        swapped = false;
        break;
      }
    }
  }
  if (!swapped || !restart_(start)) {
    const int failure = errno;
    RunProblem problem;
    problem.kind = RunProblem::Kind::FileFailed;
    problem.path = Utf8ToUtf16(start.string());
    problem.code = failure;
    Box(problem);
    ReportFailedRun();
    return SelfOutcome::DownloadFailed;
  }
  return SelfOutcome::Replaced;
}

}  // namespace engine
