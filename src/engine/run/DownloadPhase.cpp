// The download phase: large files by a request each, then the rest in batches to download.php
// cut by the batch budget and the server's limits, with one repeat of a batch that met a
// non-bzip2 answer.

#include <cerrno>
#include <filesystem>

#include "engine/formats/Dialogs.h"
#include "engine/formats/DiskPath.h"
#include "engine/formats/Messages.h"
#include "engine/formats/Requests.h"
#include "engine/formats/Text.h"
#include "engine/run/CurlSession.h"
#include "engine/run/DownloaderThread.h"

namespace engine {
namespace {

// Points the run at the writer of the transfer under way, for as long as it exists.
class WriterInUse {
 public:
  WriterInUse(StreamWriter*& slot, StreamWriter& writer) : slot_(slot) { slot_ = &writer; }
  ~WriterInUse() { slot_ = nullptr; }
  WriterInUse(const WriterInUse&) = delete;
  WriterInUse& operator=(const WriterInUse&) = delete;

 private:
  StreamWriter*& slot_;
};

}  // namespace

bool TDownloaderThread::DownloadFiles() {
  std::vector<File>& files = *files_;
  StreamWriter writer(WriterOptions(), files, *this);
  const WriterInUse inUse(writer_, writer);
  writer.CreateTargetFolders();
  if (files.empty()) {
    ShowStatus(kMsgUpToDate);
    Apply();
    return true;
  }

  // The game executable's folder, with every missing parent.
  const auto cut = settings.gamePath.find_last_of(u"\\/:");
  if (cut != std::u16string::npos) {
    std::error_code error;
    std::filesystem::create_directories(
        ClientPath(settings.clientFolder, settings.gamePath.substr(0, cut + 1)), error);
    if (error) {
      Box(u"Nie utworzono dla run_custom", u"", DialogIcon::Error);
    }
  }
  SetTaskbarState(Taskbar::State::Normal);

  writer.Begin(0);
  received = 0;
  fields.SetTotalPosition(0).SetTotalMax(totalSize);
  Apply();
  lastTick = Tick();

  // A failed transfer keeps the files it completed (the next run finds them current); a stop
  // keeps nothing that is not in place yet, so that it never waits for the disk.
  auto fail = [&] {
    std::u16string path = files[writer.Current()].path;
    writer.Abandon();
    if (Terminated()) {
      writer.Discard();
      return false;
    }
    if (!writer.Commit()) {
      path = writer.FailedPath();
    }
    ReportFailedTransfer(path);
    return false;
  };
  // After each response: what it completed goes in place.
  auto commit = [&] {
    if (Terminated()) {
      writer.Discard();
      return false;
    }
    if (!writer.Commit()) {
      ReportFailedTransfer(writer.FailedPath(),
                           u"The file arrived whole but could not be put in place (see the box "
                           u"before).");
      return false;
    }
    return true;
  };

  // Large files, one request each. A request that ends without its whole stream is a failed
  // transfer too, or the same file would be asked for without end.
  while (!files[writer.Current()].end && files[writer.Current()].size > kLargeFileSize) {
    const std::size_t requested = writer.Current();
    url = LargeFileUrl(Utf16ToUtf8(settings.baseUrl), ToUtf8(files[requested].path));
    // The run's one handle for every request of the phase: its connection stays open from one
    // file to the next, with no new handshake.
    curl_easy_reset(curl_->easy());
    curl_easy_setopt(curl_->easy(), CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl_->easy(), CURLOPT_WRITEFUNCTION, &TDownloaderThread::StreamWriteCallback);
    SetCommonOptions();
    curl_easy_setopt(curl_->easy(), CURLOPT_URL, url.c_str());
    bool ok = Perform();
    ok = FinishAnswer(writer, ok, "GET");
    if (ok && writer.Current() == requested) {
      transferFailure_ = Utf8ToUtf16("GET " + url + ": the answer ended before the whole stream");
    }
    if (!ok || writer.Current() == requested) {
      return fail();
    }
    if (!commit()) {
      return false;
    }
  }

  // Batches.
  curl_easy_reset(curl_->easy());
  curl_easy_setopt(curl_->easy(), CURLOPT_WRITEDATA, this);
  curl_easy_setopt(curl_->easy(), CURLOPT_WRITEFUNCTION, &TDownloaderThread::StreamWriteCallback);
  SetCommonOptions();
  curl_easy_setopt(curl_->easy(), CURLOPT_POST, 1L);
  url = Utf16ToUtf8(settings.baseUrl) + "download.php";
  curl_easy_setopt(curl_->easy(), CURLOPT_URL, url.c_str());

  // The first answer that is not a bzip2 stream at an entry makes the batch start again there;
  // the second at the same entry fails the phase.
  std::u16string retryPath;
  const std::size_t n = files.size();
  for (std::size_t i = writer.Current(); i + 1 < n;) {
    const std::size_t end = BatchEnd(files, i);
    std::vector<std::string> batch;
    for (std::size_t j = i; j < end; ++j) {
      batch.push_back(ToUtf8(files[j].path));
    }
    body = BatchBody(batch);
    curl_easy_setopt(curl_->easy(), CURLOPT_POSTFIELDS, body.c_str());
    writer.ClearDecoderResult();
    if (!FinishAnswer(writer, Perform(), "POST")) {
      const std::size_t at = writer.Current();
      if (writer.DecoderResult() == StreamWriter::kNotBzip2Result && files[at].path != retryPath &&
          !Terminated()) {
        retryPath = files[at].path;
        i = at;
        continue;
      }
      return fail();
    }
    // The answer must have carried every stream of the batch.
    if (writer.Current() != end) {
      transferFailure_ = Utf8ToUtf16("POST " + url + ": the answer ended after " +
                                     std::to_string(writer.Current() - i) + " of the " +
                                     std::to_string(end - i) + " files asked for");
      return fail();
    }
    if (!commit()) {
      return false;
    }
    i = end;
  }

  if (writer.DigestMismatch()) {
    // Each mismatch was reported as it happened; the run has not brought the client up to date.
    ReportFailedRun();
    return false;
  }
  // A name is only durable once its folder is: the run says nothing of success, and data.dat
  // vouches for nothing, before every name it gave is on the disk.
  if (!writer.MakeNamesDurable()) {
    ReportFailedRun();
    return false;
  }
  ShowStatus(kMsgMayStart);
  Apply();
  return true;
}

}  // namespace engine
