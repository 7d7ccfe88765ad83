#include "engine/run/DownloadPhase.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>

#include "engine/formats/DiskPath.h"
#include "engine/formats/ListOrder.h"
#include "engine/formats/Messages.h"
#include "engine/formats/Requests.h"
#include "engine/formats/Text.h"
#include "engine/run/PhaseSteps.h"

namespace engine {
namespace {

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

bool DownloadFiles(std::vector<File>& files, const DownloadRequest& request,
                   StreamTransfers& transfers, RunReport& report, std::stop_token stop) {
  Fields& fields = report.fields;
  auto Terminated = [&stop] { return stop.stop_requested(); };
  if (files.empty()) {
    report.EnterPhase(RunPhase::Download);
    report.ShowStatus(kMsgUpToDate);
    report.ApplyFields();
    return true;
  }
  // Only now: the writer's decoders start a thread per core.
  StreamWriter writer(request.writer, files, transfers);
  writer.CreateTargetFolders();
  report.EnterPhase(RunPhase::Download);

  // The game executable's folder, with every missing parent.
  const std::filesystem::path& clientFolder = request.writer.clientFolder;
  const auto cut = request.gamePath.find_last_of(u"\\/:");
  if (cut != std::u16string::npos) {
    std::error_code error;
    std::filesystem::create_directories(
        ClientPath(clientFolder, request.gamePath.substr(0, cut + 1)), error);
    if (error) {
      RunProblem problem;
      problem.kind = RunProblem::Kind::GameFolderNotMade;
      problem.detail =
          Utf8ToUtf16("Cannot create the folder of the game's program: " + error.message());
      report.Box(problem);
    }
  }
  // Nothing is fetched that could not fit.
  if (!RoomOnDisks(files, clientFolder, request.writer.diskReserveBytes, report)) {
    return false;
  }
  fields.taskbarProgress = true;
  fields.files = Count{0, static_cast<std::int64_t>(files.size()) - 1};  // without the end

  writer.Begin(0);
  transfers.BeginPhase(request.totalSize);
  fields.SetTotalPosition(0).SetTotalMax(request.totalSize);
  report.ApplyFields();

  // The address of the request under way.
  std::string url;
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
    std::u16string details = transfers.Failure();
    if (!writer.Commit()) {
      if (writer.FlushFailed()) {
        path = writer.FailedPath();
        details = writer.FailedDetails();
      } else {
        failures.push_back({writer.FailedPath(), writer.FailedDetails()});
      }
    }
    report.ReportFailedTransfer(path, WithEarlierFailures(details, failures), url);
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
        report.ReportFailedTransfer(writer.FailedPath(),
                                    WithEarlierFailures(writer.FailedDetails(), failures), url);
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
    failures.push_back({files[at].path, transfers.Failure()});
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
    url = LargeFileUrl(request.baseUrl, RequestName(files[requested].path, report));
    TransferRequest get;
    get.address = url;
    writer.LimitResponse(requested + 1);
    const bool ok = transfers.Request(get, writer);
    if (!ok && notBzip2() && transfers.AnswerStatus() == 404 && writer.Current() == requested) {
      skipMissing(requested);  // the server has no such file: the others still come
      continue;
    }
    if (ok && writer.Current() == requested) {
      transfers.SetFailure(
          Utf8ToUtf16("GET " + url + ": the answer ended before the whole stream"));
    }
    if (!ok || writer.Current() == requested) {
      return fail();
    }
    if (!commit()) {
      return false;
    }
  }

  // Batches.
  url = request.baseUrl + "download.php";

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
        batch.push_back(RequestName(files[j].path, report));
        lastAsked = j;
      }
    }
    if (batch.empty()) {
      i = NextToFetch(files, end);
      writer.Resume(i);
      continue;
    }
    TransferRequest post;
    post.method = TransferRequest::Method::Post;
    post.address = url;
    post.body = BatchBody(batch);
    writer.LimitResponse(end);
    if (!transfers.Request(std::move(post), writer)) {
      const std::size_t at = writer.Current();
      if (notBzip2()) {
        if (const auto refused = RefusedBatchName(transfers.Answer())) {
          if (const auto missing = EntryNamed(files, at, end, *refused)) {
            skipMissing(*missing);
            i = writer.Current();
            continue;
          }
        }
        if (transfers.AnswerStatus() == 404 && foundBySearch < kMostMissingFilesFoundBySearch) {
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
      transfers.SetFailure(Utf8ToUtf16("POST " + url + ": the answer ended after " +
                                       std::to_string(carried) + " of the " +
                                       std::to_string(asked) + " files asked for"));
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
    report.ReportFailedRun();
    return false;
  }
  if (!failures.empty()) {
    // The first names the box; the details name every one.
    const FailedFile first = failures.front();
    failures.erase(failures.begin());
    report.ReportFailedTransfer(first.path, WithEarlierFailures(first.details, failures), url);
    return false;
  }
  if (writer.DigestMismatch()) {
    // Each mismatch was reported as it happened; the run has not brought the client up to date.
    report.ReportFailedRun();
    return false;
  }
  fields.files.done = fields.files.total;
  report.ShowStatus(kMsgMayStart);
  report.ApplyFields();
  return true;
}

}  // namespace engine
