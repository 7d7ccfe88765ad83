// The download phase: large files by a request each, then the rest in batches to download.php
// cut by the batch budget and the server's limits. A file the server does not have, or one that
// cannot be put in place, fails the phase only once every other file was fetched.

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>

#include "engine/formats/DiskPath.h"
#include "engine/formats/ListOrder.h"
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

// A file the phase could not fetch, while it went on with the others.
struct FailedFile {
  std::u16string path;
  std::u16string details;
};

// The details of the failure that ends the phase, followed by the files that failed before it.
std::u16string WithEarlierFailures(std::u16string details,
                                   const std::vector<FailedFile>& failures) {
  for (const FailedFile& failed : failures) {
    details += (details.empty() ? u"" : u"\n") + failed.path + u": " + failed.details;
  }
  return details;
}

// Among the entries from `from` to `end` that are still asked for, the one whose request name
// ("dir\b.dat.bz2") is `name`.
std::optional<std::size_t> EntryNamed(const std::vector<File>& files, std::size_t from,
                                      std::size_t end, std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  for (std::size_t j = from; j < end && !files[j].end; ++j) {
    std::string asked = ToUtf8(files[j].path).text + ".bz2";
    std::replace(asked.begin(), asked.end(), '\\', '/');
    if (!files[j].skipped && asked == name) {
      return j;
    }
  }
  return std::nullopt;
}

// The index just past the first half (rounded up) of the entries still asked for in [from, end).
std::size_t FirstHalfEnd(const std::vector<File>& files, std::size_t from, std::size_t end) {
  std::size_t asked = 0;
  for (std::size_t j = from; j < end; ++j) {
    asked += files[j].skipped ? 0 : 1;
  }
  std::size_t half = (asked + 1) / 2;
  std::size_t j = from;
  for (; j < end && half > 0; ++j) {
    half -= files[j].skipped ? 0 : 1;
  }
  return j;
}

// A server that answers "not found" without naming the file is searched for the missing file
// by halving the batch; past this many files found that way the server is taken to be broken
// (download.php itself missing, say) rather than missing a few files.
constexpr int kMostMissingFilesFoundBySearch = 3;

}  // namespace

bool TDownloaderThread::DownloadFiles() {
  std::vector<File>& files = *files_;
  StreamWriter writer(WriterOptions(), files, *this);
  const WriterInUse inUse(writer_, writer);
  writer.CreateTargetFolders();
  EnterPhase(RunPhase::Download);
  if (files.empty()) {
    ShowStatus(kMsgUpToDate);
    ApplyFields();
    return true;
  }

  // The game executable's folder, with every missing parent.
  const auto cut = settings.gamePath.find_last_of(u"\\/:");
  if (cut != std::u16string::npos) {
    std::error_code error;
    std::filesystem::create_directories(
        ClientPath(settings.clientFolder, settings.gamePath.substr(0, cut + 1)), error);
    if (error) {
      RunProblem problem;
      problem.kind = RunProblem::Kind::GameFolderNotMade;
      problem.detail =
          Utf8ToUtf16("Cannot create the folder of the game's program: " + error.message());
      Box(problem);
    }
  }
  // Nothing is fetched that could not fit.
  if (!RoomOnDisks(files)) {
    return false;
  }
  fields.taskbarProgress = true;
  fields.files = Count{0, static_cast<std::int64_t>(files.size()) - 1};  // without the end

  writer.Begin(0);
  received = 0;
  fields.SetTotalPosition(0).SetTotalMax(totalSize);
  ApplyFields();
  lastTick = Tick();

  // Files the server has no stream for, and files that arrived but could not be put in place:
  // the phase goes on with the others and names them when it ends.
  std::vector<FailedFile> failures;
  // The last entry the request under way asked for: a failure past it is still its answer's.
  std::size_t lastAsked = 0;

  // A failed transfer keeps the files it completed (the next run finds them current); a stop
  // keeps nothing that is not in place yet, so that it never waits for the disk.
  auto fail = [&] {
    std::u16string path = files[std::min(writer.Current(), lastAsked)].path;
    writer.Abandon();
    if (Terminated()) {
      writer.Discard();
      return false;
    }
    std::u16string details = transferFailure_;
    if (!writer.Commit()) {
      if (writer.FlushFailed()) {
        path = writer.FailedPath();
        details = writer.FailedDetails();
      } else {
        failures.push_back({writer.FailedPath(), writer.FailedDetails()});
      }
    }
    ReportFailedTransfer(path, WithEarlierFailures(details, failures));
    return false;
  };
  // After each response: what it completed goes in place. A file that cannot be does not stop
  // the others.
  auto commit = [&] {
    if (Terminated()) {
      writer.Discard();
      return false;
    }
    if (!writer.Commit()) {
      if (writer.FlushFailed()) {
        ReportFailedTransfer(writer.FailedPath(),
                             WithEarlierFailures(writer.FailedDetails(), failures));
        return false;
      }
      failures.push_back(
          {writer.FailedPath(), writer.FailedDetails() + u" (the file arrived whole from " +
                                    Utf8ToUtf16(url) + u" but could not be put in place)"});
    }
    return true;
  };
  // The server has no stream for the entry at `at`: it is named when the phase ends, and the
  // requests that follow leave it out.
  auto skipMissing = [&](std::size_t at) {
    failures.push_back({files[at].path, transferFailure_});
    files[at].skipped = true;
    writer.Resume(NextToFetch(files, writer.Current()));
  };
  auto notBzip2 = [&] {
    return writer.DecoderResult() == StreamWriter::kNotBzip2Result && !Terminated();
  };

  // Large files, one request each. A request that ends without its whole stream is a failed
  // transfer too, or the same file would be asked for without end; one that carries more than
  // its stream is damaged.
  while (!files[writer.Current()].end && files[writer.Current()].size > kLargeFileSize) {
    const std::size_t requested = writer.Current();
    lastAsked = requested;
    url = LargeFileUrl(Utf16ToUtf8(settings.baseUrl), RequestName(files[requested].path));
    // The run's one handle for every request of the phase: its connection stays open from one
    // file to the next, with no new handshake.
    curl_easy_reset(curl_->easy());
    curl_easy_setopt(curl_->easy(), CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl_->easy(), CURLOPT_WRITEFUNCTION, &TDownloaderThread::StreamWriteCallback);
    SetCommonOptions();
    curl_easy_setopt(curl_->easy(), CURLOPT_URL, url.c_str());
    writer.LimitResponse(requested + 1);
    BeginAnswer(writer);
    bool ok = Perform();
    ok = FinishAnswer(writer, ok, "GET");
    if (!ok && notBzip2() && answerStatus_ == 404 && writer.Current() == requested) {
      skipMissing(requested);  // the server has no such file: the others still come
      continue;
    }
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

  // An answer that is no bzip2 stream where one should begin: when download.php refused a file
  // it names it, and the batch goes again without it; a "not found" that names no file halves
  // the batch until one file is left, which is then the missing one. Any other such answer
  // (a busy page) makes the batch start again at that entry once; the second at the same entry
  // fails the phase. Each of these either leaves a file out or asks for fewer, so none repeats
  // without end.
  std::u16string retryPath;
  const std::size_t n = files.size();
  // While a missing file is searched for: the entries known to hold it end at regionEnd, and
  // the part of them asked for now ends at searchEnd (both n otherwise).
  std::size_t regionEnd = n;
  std::size_t searchEnd = n;
  int foundBySearch = 0;
  for (std::size_t i = writer.Current(); i + 1 < n;) {
    const std::size_t end = std::min(BatchEnd(files, i), std::max(searchEnd, i + 1));
    std::vector<std::string> batch;
    for (std::size_t j = i; j < end; ++j) {
      if (!files[j].skipped) {
        batch.push_back(RequestName(files[j].path));
        lastAsked = j;
      }
    }
    if (batch.empty()) {
      i = NextToFetch(files, end);
      writer.Resume(i);
      continue;
    }
    body = BatchBody(batch);
    curl_easy_setopt(curl_->easy(), CURLOPT_POSTFIELDS, body.c_str());
    writer.LimitResponse(end);
    BeginAnswer(writer);
    if (!FinishAnswer(writer, Perform(), "POST")) {
      const std::size_t at = writer.Current();
      if (notBzip2()) {
        if (const auto refused = RefusedBatchName(answer_)) {
          if (const auto missing = EntryNamed(files, at, end, *refused)) {
            skipMissing(*missing);
            i = writer.Current();
            continue;
          }
        }
        if (answerStatus_ == 404 && foundBySearch < kMostMissingFilesFoundBySearch) {
          regionEnd = end;
          searchEnd = FirstHalfEnd(files, at, end);
          if (searchEnd < end) {
            i = at;
            continue;
          }
          ++foundBySearch;  // the one file left is the missing one
          skipMissing(at);
          regionEnd = searchEnd = n;
          i = writer.Current();
          continue;
        }
        if (files[at].path != retryPath) {
          retryPath = files[at].path;
          i = at;
          continue;
        }
      }
      return fail();
    }
    // The answer must have carried every stream of the batch.
    if (writer.Current() < end) {
      std::size_t asked = 0;
      std::size_t carried = 0;
      for (std::size_t j = i; j < end; ++j) {
        asked += files[j].skipped ? 0 : 1;
        carried += !files[j].skipped && j < writer.Current() ? 1 : 0;
      }
      transferFailure_ =
          Utf8ToUtf16("POST " + url + ": the answer ended after " + std::to_string(carried) +
                      " of the " + std::to_string(asked) + " files asked for");
      return fail();
    }
    if (!commit()) {
      return false;
    }
    i = writer.Current();
    if (regionEnd < n) {
      // The part came whole: the missing file lies in the rest of the region, if anywhere.
      searchEnd = i < regionEnd ? FirstHalfEnd(files, i, regionEnd) : n;
      regionEnd = i < regionEnd ? regionEnd : n;
    }
  }

  // A name is only durable once its folder is: the run says nothing of success, and data.dat
  // vouches for nothing, before every name it gave is on the disk.
  if (!writer.MakeNamesDurable()) {
    ReportFailedRun();
    return false;
  }
  if (!failures.empty()) {
    // The first names the box; the details name every one.
    const FailedFile first = failures.front();
    failures.erase(failures.begin());
    ReportFailedTransfer(first.path, WithEarlierFailures(first.details, failures));
    return false;
  }
  if (writer.DigestMismatch()) {
    // Each mismatch was reported as it happened; the run has not brought the client up to date.
    ReportFailedRun();
    return false;
  }
  fields.files.done = fields.files.total;
  ShowStatus(kMsgMayStart);
  ApplyFields();
  return true;
}

}  // namespace engine
