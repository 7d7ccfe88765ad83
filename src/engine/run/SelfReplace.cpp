#include "engine/run/SelfReplace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/formats/DiskPath.h"
#include "engine/formats/Messages.h"
#include "engine/formats/Requests.h"
#include "engine/formats/Text.h"
#include "engine/run/FileMD5.h"
#include "engine/run/PhaseSteps.h"
#include "engine/run/SelfUpdateScript.h"
#include "platform/Files.h"

namespace engine {

SelfOutcome ReplaceSelf(const SelfEntry& self, const SelfReplacement& how,
                        StreamTransfers& transfers, RunReport& report, std::stop_token stop) {
  const std::filesystem::path& running = how.executable;
  // The running launcher by its own path: any folder name, even one that no list path could
  // spell, hashes the file that is really running.
  // A launcher that checks signatures goes by the SHA-256 alone, as it does for every file.
  if (how.sha256Only) {
    Sha256Digest digest{};
    if (self.sha256 && FileSha256(running, Utf8ToUtf16(running.string()), digest, report.Boxes()) &&
        digest == *self.sha256) {
      return SelfOutcome::Current;
    }
  } else {
    Md5Digest digest{};
    if (!FileMD5(running, Utf8ToUtf16(running.string()), digest, report.Boxes())) {
      digest = Md5Digest{};
    }
    if (HexDigest(digest) == self.hash) {
      return SelfOutcome::Current;
    }
  }
  if (how.startedBySelfReplacement) {
    // Replacing again would start the same chain anew on every start, downloading the launcher
    // each time: the player gets a working launcher and the operator a hint instead.
    RunProblem problem;
    problem.kind = RunProblem::Kind::ReplacedAgain;
    problem.message = Utf8ToUtf16(self.hash);
    report.Box(problem);
    return SelfOutcome::Current;
  }
  report.EnterPhase(RunPhase::Self);
  report.ShowStatus(-kMsgDownloading, DisplayPath(self.path));
  report.ApplyFields();

  std::vector<File> entries;
  entries.emplace_back(false, true, self.path, self.hash.c_str(), self.size);
  entries.back().sha256 = self.sha256;
  entries.back().decodedSize = self.decodedSize;
  entries.push_back(File::EndSentinel());
  if (!RoomOnDisks(entries, how.writer.clientFolder, how.writer.diskReserveBytes, report)) {
    return SelfOutcome::DownloadFailed;
  }
  StreamWriter writer(how.writer, entries, transfers);
  transfers.BeginPhase(self.size);
  writer.Begin(0);

  TransferRequest request;
  request.address = SelfFileUrl(how.baseUrl, RequestName(self.path, report));
  writer.LimitResponse(1);
  const bool ok = transfers.Request(request, writer);
  // A transfer that ended without the whole stream, or whose digest did not match, replaces
  // nothing: the running launcher stays.
  if (ok && writer.Current() == 0) {
    transfers.SetFailure(
        Utf8ToUtf16("GET " + request.address + ": the answer ended before the whole stream"));
  }
  if (!ok || writer.Current() == 0 || stop.stop_requested()) {
    writer.Abandon();
    writer.Discard();
    if (!stop.stop_requested()) {
      report.ReportFailedTransfer(self.path, transfers.Failure(), request.address);
    }
    return SelfOutcome::DownloadFailed;
  }
  if (!writer.Commit()) {
    report.ReportFailedRun();
    return SelfOutcome::DownloadFailed;
  }
  if (writer.DigestMismatch() || writer.LastFinished().empty()) {
    report.ReportFailedRun();
    return SelfOutcome::DownloadFailed;
  }

  // The writer put the verified file at <path>.new when the entry names the running launcher,
  // else at <path> itself; only that file is ever started. Its bytes are on the disk already;
  // the folder is flushed after the rename, so that a power loss never leaves a launcher that
  // cannot start.
  struct stat status {};
  const mode_t mode =
      (::stat(running.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0755) | 0111;
  const std::filesystem::path written = std::filesystem::absolute(writer.LastFinished());
  std::filesystem::path start = running;
  bool swapped = false;
  if (written.native().ends_with(".new")) {
    swapped =
        ::chmod(written.c_str(), mode) == 0 && ::rename(written.c_str(), running.c_str()) == 0;
  } else {
    // The entry names another file: that file becomes the launcher, the old one goes.
    start = written;
    swapped = ::chmod(start.c_str(), mode) == 0;
    if (swapped) {
      ::unlink(running.c_str());
    }
  }
  if (swapped) {
    for (const auto& folder : {start.parent_path(), running.parent_path()}) {
      if (const int code = platform::SyncFolder(folder); code != 0) {
        errno = code;
        swapped = false;
        break;
      }
    }
  }
  if (!swapped || !how.restart(start)) {
    const int failure = errno;
    RunProblem problem;
    problem.kind = RunProblem::Kind::FileFailed;
    problem.path = Utf8ToUtf16(start.string());
    problem.code = failure;
    report.Box(problem);
    report.ReportFailedRun();
    return SelfOutcome::DownloadFailed;
  }
  return SelfOutcome::Replaced;
}

}  // namespace engine
