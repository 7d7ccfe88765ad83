#include "engine/run/DownloaderThread.h"

#include <curl/curl.h>

#include <bit>
#include <cmath>
#include <ctime>

#include "engine/formats/DiskPath.h"
#include "engine/formats/Fatal.h"
#include "engine/formats/ListOrder.h"
#include "engine/formats/Messages.h"
#include "engine/formats/Settings.h"
#include "engine/formats/SignedList.h"
#include "engine/formats/Text.h"
#include "engine/formats/UpdateListSafety.h"
#include "engine/run/CheckFiles.h"
#include "engine/run/CurlTransport.h"
#include "engine/run/DownloadPhase.h"
#include "engine/run/ListPhase.h"
#include "engine/run/SelfReplace.h"
#include "engine/run/SignaturePhase.h"
#include "engine/run/StreamTransfers.h"
#include "platform/ClientFolderScan.h"
#include "platform/ExecutablePath.h"
#include "platform/Process.h"

namespace engine {

TDownloaderThread::TDownloaderThread(ThreadStart start, std::int64_t* savedTimestamp,
                                     const DownloadSettings& copy, UiThread& ui)
    : TThread(ThreadStart::Suspended),
      settings(copy),
      savedTimestampRef(savedTimestamp),
      ui_(ui),
      // Made here, on the front end's thread, so that the run need not wait for it to start.
      report_(*settings.view, *settings.messages, window_, boxes_, activeClock_),
      selfExecutable_(platform::ExecutablePath()),
      restart_(&platform::ReplaceProcess) {
  // The launcher refuses such an address before it makes any run (BaseUrlUsable); one that
  // reaches a run anyway ends the program, as it always has.
  if (!BaseUrlUsable(settings.baseUrl)) {
    RunProblem problem;
    problem.kind = RunProblem::Kind::AddressWithoutSlash;
    settings.view->ShowProblem(problem);
    Fatal("The update server's address does not end with \"/\"");
  }
  if (settings.clientFolder.empty()) {
    settings.clientFolder = std::filesystem::current_path();
  }
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != 0) {
    RunProblem problem;
    problem.kind = RunProblem::Kind::FailedCheck;
    problem.message = u"curl_global_init(CURL_GLOBAL_DEFAULT) == 0";
    problem.path = u"Units\\DownloaderThread";
    problem.code = 366;
    settings.view->ShowProblem(problem);
    Fatal("curl_global_init failed");
  }
  if (start == ThreadStart::Now) {
    Start();
  }
}

TDownloaderThread::~TDownloaderThread() {
  Terminate();
  ui_.ProcessUntil([this] { return Finished() || !Started(); });
  WaitFor();
  curl_global_cleanup();
}

StreamWriter::Options TDownloaderThread::WriterOptions() const {
  StreamWriter::Options options;
  options.clientFolder = settings.clientFolder;
  options.selfFileName = selfExecutable_.filename();
  options.diskReserveBytes = settings.limits.diskReserveBytes;
  options.stop = StopToken();
  options.checkSha256 = Signed();
  return options;
}

namespace {

SeenOnDisk FromScan(platform::Seen seen) {
  switch (seen) {
    case platform::Seen::Missing:
      return SeenOnDisk::Missing;
    case platform::Seen::PlainFile:
      return SeenOnDisk::PlainFile;
    case platform::Seen::Folder:
      return SeenOnDisk::Folder;
    case platform::Seen::Unknown:
      break;
  }
  return SeenOnDisk::Unknown;
}

}  // namespace

void TDownloaderThread::ScanClientFolder(std::vector<File>& files,
                                         const std::optional<SelfEntry>& self) const {
  std::vector<std::filesystem::path::string_type> targets;
  targets.reserve(files.size() + 2);
  for (const File& entry : files) {
    targets.push_back(ClientPathText(settings.clientFolder, entry.path));
  }
  if (self) {
    auto selfPath = ClientPathText(settings.clientFolder, self->path);
    targets.push_back(selfPath);
    targets.push_back(std::move(selfPath) + std::filesystem::path(".new").native());
  }
  const platform::FolderScan scan = platform::ScanClientFolders(targets);
  for (std::size_t i = 0; i < files.size(); ++i) {
    files[i].seen = FromScan(scan.seen[i]);
  }
}

void TDownloaderThread::Execute() {
  bool succeeded = false;
  bool replaced = false;
  window_.Begin();
  try {
    succeeded = Run(replaced);
  } catch (const std::exception& error) {
    // The application's standard error report; the run stops where it is.
    succeeded = false;
    if (*error.what() != '\0') {
      RunProblem problem;
      problem.kind = RunProblem::Kind::ErrorReport;
      problem.message = Utf8ToUtf16(error.what());
      report_.Box(problem);
    }
  } catch (...) {
    succeeded = false;
  }
  // The boxes held back: after everything the run showed, before it counts as ended.
  try {
    window_.Settle();
    boxes_.ShowHeld();
  } catch (...) {
  }
  const RunOutcome outcome = replaced       ? RunOutcome::Replaced
                             : Terminated() ? RunOutcome::Stopped
                             : succeeded    ? RunOutcome::Succeeded
                                            : RunOutcome::Failed;
  // The front end hears how the run ended, and everything handed over before, before the run
  // counts as ended: those calls use the run, and whoever waits for the end may then let it go.
  report_.fields.outcome = outcome;
  try {
    report_.SyncFields();
  } catch (...) {
  }
  outcome_ = outcome;
}

bool TDownloaderThread::Run(bool& replaced) {
  CurlTransport transport(
      {{settings.limits.speedFloorBytesPerSecond, settings.limits.speedFloorWindow,
        settings.limits.speedLimitBytesPerSecond},
       settings.skipPeerVerification,
       settings.skipHostVerification},
      activeClock_, StopToken());
  if (!transport.Usable()) {
    report_.ReportFailedTransfer(u"", u"libcurl could not set up a transfer (out of memory?)");
    report_.EndSteps();
    return false;
  }
  report_.EnterPhase(RunPhase::List);
  report_.fields.progressShown = true;
  report_.fields.buttonsEnabled = false;
  report_.ShowStatus(kMsgDownloadingList);
  report_.ApplyFields();

  // The update list.
  const std::string address = Utf16ToUtf8(settings.baseUrl) + "files.xml";
  report_.fields.rate.reset();
  report_.ApplyFields();
  ListFetch list = FetchList(transport, report_, clock_, address);
  if (!list.fetched) {
    if (!Terminated()) {
      report_.ReportFailedTransfer(u"", list.failure, address);
    }
    report_.EndSteps();
    return false;
  }
  if (Signed() && !SignatureVouchesForList(list.body, address,
                                           {settings.trustedKeys, settings.trustedKeysFault},
                                           transport, report_)) {
    return false;  // refused or failed, and reported; nothing was written
  }
  report_.ClearStatus();
  report_.fields.rate.reset();
  report_.fields.progressShown = false;
  report_.ApplyFields();

  // The whole list is read and checked before anything is written.
  std::vector<std::u16string> tooLong;
  ListResult read = ReadUpdateList(std::move(list.body), &tooLong);
  for (std::u16string& text : tooLong) {
    RunProblem problem;
    problem.kind = RunProblem::Kind::NameTooLong;
    problem.message = std::move(text);
    report_.Box(problem);
  }
  if (!read) {
    RunProblem problem;
    problem.message = read.Error().message;
    problem.address = address;
    if (read.Error().kind == ListError::Kind::Timestamp) {
      // The application's standard error report, in its own words. Nothing was written, so the
      // run ends as any failed run does, with the buttons back: the player can try again.
      problem.kind = RunProblem::Kind::ErrorReport;
      problem.detail = Utf8ToUtf16("The update list at " + address +
                                   " has no usable timestamp (is it an update list at all?); "
                                   "nothing was changed.");
    } else {
      problem.kind = RunProblem::Kind::ListMalformed;
      problem.detail =
          Utf8ToUtf16("The update list at " + address + " cannot be used; nothing was changed.");
    }
    report_.Box(problem);
    report_.ReportFailedRun();
    report_.EndSteps();
    return false;
  }
  if (Signed()) {
    if (const auto refusal =
            CheckSignedListContents(read.Value(), static_cast<std::uint64_t>(*savedTimestampRef),
                                    static_cast<std::int64_t>(std::time(nullptr)))) {
      RefuseList(*refusal, address, report_);
      return false;
    }
  }
  StreamTransfers transfers(transport, report_, clock_, StopToken());
  const bool succeeded = ApplyList(read.Value(), transfers, replaced);
  if (!replaced) {
    report_.EndSteps();
  }
  return succeeded;
}

bool TDownloaderThread::ApplyList(ParsedList& parsed, StreamTransfers& transfers, bool& replaced) {
  if (parsed.list.self) {
    SelfReplacement how;
    how.executable = selfExecutable_;
    how.restart = restart_;
    how.startedBySelfReplacement = settings.startedBySelfReplacement;
    how.sha256Only = Signed();
    how.baseUrl = Utf16ToUtf8(settings.baseUrl);
    how.writer = WriterOptions();
    const SelfOutcome self = ReplaceSelf(*parsed.list.self, how, transfers, report_, StopToken());
    if (self == SelfOutcome::Replaced) {
      replaced = true;
      return false;
    }
    if (self == SelfOutcome::DownloadFailed) {
      return false;
    }
  }
  std::vector<File> files = std::move(parsed.files);
  const std::uint64_t timestamp = parsed.list.timestamp;
  const bool fullCheck =
      settings.fullCheck ||
      IsNewerTimestamp(timestamp, static_cast<std::uint64_t>(*savedTimestampRef));
  if (fullCheck && settings.backup) {
    const auto backup = settings.clientFolder / "backup";
    std::error_code ignored;
    if (std::filesystem::is_directory(backup, ignored)) {
      std::filesystem::remove_all(backup, ignored);
    }
    std::filesystem::create_directory(backup, ignored);
  }
  ScanClientFolder(files, parsed.list.self);
  const std::optional<std::int64_t> totalSize =
      CheckFiles(files, {settings.clientFolder, fullCheck, Signed()}, report_, StopToken());
  if (!totalSize) {
    return false;  // stopped
  }
  OrderLargeFirst(files);
  DownloadRequest download;
  download.baseUrl = Utf16ToUtf8(settings.baseUrl);
  download.gamePath = settings.gamePath;
  download.totalSize = *totalSize;
  download.writer = WriterOptions();
  if (!DownloadFiles(files, download, transfers, report_, StopToken())) {
    return false;
  }
  // A timestamp that is no finite number is never saved: once saved, an infinite one would
  // leave no later list newer, and no full check would ever start again.
  if (IsNewerTimestamp(timestamp, static_cast<std::uint64_t>(*savedTimestampRef)) &&
      std::isfinite(std::bit_cast<double>(timestamp))) {
    window_.Drain();  // what the front end was handed (the success) shows first
    SaveTimestamp(settings.clientFolder, settings.gamePath, static_cast<std::int64_t>(timestamp),
                  *savedTimestampRef);
  }
  return true;
}

}  // namespace engine
