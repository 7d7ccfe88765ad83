#include "engine/run/DownloaderThread.h"

#include "engine/run/CurlSession.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <stop_token>

#include "engine/formats/DiskPath.h"
#include "engine/formats/Fatal.h"
#include "engine/formats/Messages.h"
#include "engine/formats/Settings.h"
#include "engine/formats/Text.h"
#include "engine/formats/UpdateListSafety.h"
#include "engine/run/DiskRoom.h"
#include "platform/ExecutablePath.h"
#include "platform/Process.h"
#include "platform/TemporaryFiles.h"

namespace engine {

TDownloaderThread::TDownloaderThread(ThreadStart start, std::int64_t* savedTimestamp,
                                     const DownloadSettings& copy, UiThread& ui)
    : TThread(ThreadStart::Suspended),
      settings(copy),
      savedTimestampRef(savedTimestamp),
      ui_(ui),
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
  tickFrequency = 1000000000;  // steady_clock ticks in nanoseconds
  // Read here, on the window's thread, so that the run need not wait for the window to start.
  fields = Fields(settings.view->Applied());
  fields.outcome = RunOutcome::Running;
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

std::int64_t TDownloaderThread::Tick() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void TDownloaderThread::Sync(const std::function<void()>& fn) {
  const auto start = std::chrono::steady_clock::now();
  window_.Sync(fn);
  uiWait_ += std::chrono::steady_clock::now() - start;
}

void TDownloaderThread::Box(const RunProblem& problem) {
  using Kind = RunProblem::Kind;
  if (!fields.problem && problem.kind != Kind::ReplacedAgain && problem.kind != Kind::NameTooLong) {
    fields.problem = problem;
  }
  const auto start = std::chrono::steady_clock::now();
  boxes_.Show(problem);
  uiWait_ += std::chrono::steady_clock::now() - start;
}

void TDownloaderThread::Post(std::function<void()> fn) {
  window_.Post(std::move(fn));
}

void TDownloaderThread::ApplyFields() {
  // The run goes on while the front end shows what it was handed: waiting for each repaint held
  // the transfer up by a fifth of a millisecond every time.
  appliedStatus_ = fields.status;
  Post([view = settings.view, state = RunState(fields)] { view->ApplyFields(state); });
}

void TDownloaderThread::SyncFields() {
  appliedStatus_ = fields.status;
  Sync([view = settings.view, state = RunState(fields)] { view->ApplyFields(state); });
}

void TDownloaderThread::ShowStatus(int message, const std::u16string& trailing) {
  // The list's index error belongs to the run, as it always has: a table without the message
  // fails the run here, not the front end that renders it.
  (void)(*settings.messages)[message < 0 ? -message : message];
  fields.SetStatus(message, message < 0 ? trailing : std::u16string());
}

void TDownloaderThread::ClearStatus() {
  fields.ClearStatus();
}

void TDownloaderThread::EnterPhase(RunPhase phase) {
  fields.phase = phase;
  fields.bytes.reset();
}

void TDownloaderThread::ReportFailedTransfer(const std::u16string& path,
                                             const std::u16string& details) {
  // The status records message 3 before the box, and shows it once the box is closed.
  fields.status.tag = kMsgCouldNotUpdate;
  SyncFields();
  RunProblem problem;
  problem.kind = RunProblem::Kind::FailedTransfer;
  problem.path = path;
  problem.address = url;
  problem.detail = details.empty() ? transferFailure_ : details;
  Box(problem);
  ShowStatus(kMsgCouldNotUpdate);
  ApplyFields();
}

void TDownloaderThread::ReportFailedRun() {
  ShowStatus(kMsgCouldNotUpdate);
  ApplyFields();
}

void TDownloaderThread::EndSteps() {
  EnterPhase(RunPhase::Done);
  fields.progressShown = false;
  fields.SetFileMax(1).SetFilePosition(1).SetTotalMax(1).SetTotalPosition(1);
  fields.rate.reset();
  fields.taskbarProgress = false;
  fields.buttonsEnabled = true;
  ApplyFields();
}

void TDownloaderThread::TargetOpened(const File& entry, bool first) {
  ShowStatus(-kMsgDownloading, DisplayPath(entry.path));
  fields.SetFilePosition(0).SetFileMax(entry.size);
  if (first) {
    fields.progressShown = true;
    fields.rate.reset();
    ApplyFields();
    receivedAtLastTick = 0;
  }
  // Otherwise applied with the progress report at the end of the write call.
}

void TDownloaderThread::ShowProblem(const RunProblem& problem) {
  Box(problem);
}

std::string TDownloaderThread::RequestName(const std::u16string& path) {
  auto name = ToUtf8(path);
  if (name.tooLong) {
    RunProblem problem;
    problem.kind = RunProblem::Kind::NameTooLong;
    problem.message = path;
    Box(problem);
  }
  return std::move(name.text);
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

bool TDownloaderThread::RoomOnDisks(const std::vector<File>& entries) {
  const auto shortfall =
      FindDiskShortfall(entries, settings.clientFolder, settings.limits.diskReserveBytes);
  if (!shortfall) {
    return true;
  }
  RunProblem problem;
  problem.kind = RunProblem::Kind::DiskTooSmall;
  problem.path = Utf8ToUtf16(shortfall->folder.string());
  problem.figures = {shortfall->needed, shortfall->free, shortfall->reserve, true};
  problem.detail =
      Utf8ToUtf16(shortfall->folder.string() + ": " + std::to_string(shortfall->free) +
                  " bytes free, " + std::to_string(shortfall->reserve) + " bytes kept free, " +
                  std::to_string(shortfall->needed) +
                  " bytes needed by the files to fetch (the list's decoded sizes); nothing was "
                  "fetched.");
  Box(problem);
  ReportFailedRun();
  return false;
}

void TDownloaderThread::RemoveStaleTemporaries(const ParsedList& parsed) const {
  std::vector<std::filesystem::path> targets;
  targets.reserve(parsed.files.size() + 2);
  for (const File& entry : parsed.files) {
    targets.push_back(ClientPath(settings.clientFolder, entry.path));
  }
  if (parsed.list.self) {
    const auto self = ClientPath(settings.clientFolder, parsed.list.self->path);
    targets.push_back(self);
    targets.push_back(std::filesystem::path(self) += ".new");
  }
  platform::RemoveStaleTemporaries(targets);
}

void TDownloaderThread::Execute() {
  std::vector<File> files;
  files_ = &files;
  bool succeeded = false;
  bool replaced = false;
  window_.Begin();
  try {
    curl_ = std::make_unique<CurlSession>();
    if (!curl_->Usable()) {
      ReportFailedTransfer(u"", u"libcurl could not set up a transfer (out of memory?)");
      EndSteps();
      throw std::runtime_error("");  // ends below, as a failed run, after the handles go
    }
    // A stop wakes a transfer that waits for the network at once.
    const std::stop_callback wake(StopToken(), [this] { curl_multi_wakeup(curl_->multi()); });
    EnterPhase(RunPhase::List);
    fields.progressShown = true;
    fields.buttonsEnabled = false;
    ShowStatus(kMsgDownloadingList);
    ApplyFields();

    // The update list.
    url = Utf16ToUtf8(settings.baseUrl) + "files.xml";
    body.clear();
    SetCommonOptions();
    curl_easy_setopt(curl_->easy(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_->easy(), CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl_->easy(), CURLOPT_WRITEFUNCTION, &TDownloaderThread::ListWriteCallback);
    curl_easy_setopt(curl_->easy(), CURLOPT_HEADERFUNCTION, &TDownloaderThread::HeaderCallback);
    curl_easy_setopt(curl_->easy(), CURLOPT_HEADERDATA, this);
    fields.rate.reset();
    ApplyFields();
    lastTick = Tick();
    bool listFetched = Perform();
    // An error page is no list: a 404 or 500 is a failed transfer like a lost connection.
    long status = 0;
    curl_easy_getinfo(curl_->easy(), CURLINFO_RESPONSE_CODE, &status);
    if (listFetched && (status < 200 || status >= 300)) {
      listFetched = false;
      transferFailure_ = Utf8ToUtf16("GET " + url + ": the server answered with HTTP status " +
                                     std::to_string(status) + " instead of the list");
    }
    curl_easy_reset(curl_->easy());
    if (!listFetched) {
      if (!Terminated()) {
        ReportFailedTransfer(u"");
      }
      EndSteps();
    } else if (Signed() && !SignatureVouchesForList(body)) {
      // refused or failed, and reported; nothing was written
    } else {
      ClearStatus();
      fields.rate.reset();
      fields.progressShown = false;
      ApplyFields();

      // The whole list is read and checked before anything is written.
      std::vector<std::u16string> tooLong;
      ListResult read = ReadUpdateList(std::move(body), &tooLong);
      body = std::string();
      for (std::u16string& text : tooLong) {
        RunProblem problem;
        problem.kind = RunProblem::Kind::NameTooLong;
        problem.message = std::move(text);
        Box(problem);
      }
      if (!read && read.Error().kind == ListError::Kind::Timestamp) {
        // The application's standard error report, in its own words. Nothing was written, so
        // the run ends as any failed run does, with the buttons back: the player can try again.
        RunProblem problem;
        problem.kind = RunProblem::Kind::ErrorReport;
        problem.message = read.Error().message;
        problem.address = url;
        problem.detail = Utf8ToUtf16("The update list at " + url +
                                     " has no usable timestamp (is it an update list at all?); "
                                     "nothing was changed.");
        Box(problem);
        ReportFailedRun();
        EndSteps();
      } else if (!read) {
        RunProblem problem;
        problem.kind = RunProblem::Kind::ListMalformed;
        problem.message = read.Error().message;
        problem.address = url;
        problem.detail =
            Utf8ToUtf16("The update list at " + url + " cannot be used; nothing was changed.");
        Box(problem);
        ReportFailedRun();
        EndSteps();
      } else if (const auto refusal =
                     Signed() ? CheckSignedListContents(
                                    read.Value(), static_cast<std::uint64_t>(*savedTimestampRef),
                                    static_cast<std::int64_t>(std::time(nullptr)))
                              : std::nullopt) {
        RefuseList(*refusal);
      } else {
        ParsedList& parsed = read.Value();
        RemoveStaleTemporaries(parsed);
        SelfOutcome self = SelfOutcome::Current;
        if (parsed.list.self) {
          self = ReplaceSelf(*parsed.list.self);
        }
        if (self == SelfOutcome::Replaced) {
          replaced = true;
        } else if (self == SelfOutcome::DownloadFailed) {
          EndSteps();
        } else {
          files = std::move(parsed.files);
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
          CheckFiles(fullCheck);
          if (!Terminated()) {
            OrderLargeFirst(files);
            succeeded = DownloadFiles();
            // A timestamp that is no finite number is never saved: once saved, an infinite
            // one would leave no later list newer, and no full check would ever start again.
            if (succeeded &&
                IsNewerTimestamp(timestamp, static_cast<std::uint64_t>(*savedTimestampRef)) &&
                std::isfinite(std::bit_cast<double>(timestamp))) {
              window_.Drain();  // what the window was handed (the success) shows first
              SaveTimestamp(settings.clientFolder, settings.gamePath,
                            static_cast<std::int64_t>(timestamp), *savedTimestampRef);
            }
          }
          EndSteps();
        }
      }
    }
  } catch (const std::exception& error) {
    // The application's standard error report; the run stops where it is.
    succeeded = false;
    if (*error.what() != '\0') {
      RunProblem problem;
      problem.kind = RunProblem::Kind::ErrorReport;
      problem.message = Utf8ToUtf16(error.what());
      Box(problem);
    }
  } catch (...) {
    succeeded = false;
  }
  // A run stopped by an error skips the end steps, but not the release of its handles.
  curl_.reset();
  files_ = nullptr;
  // The boxes held back: after everything the run showed, before it counts as ended.
  try {
    window_.Settle();
    boxes_.ShowHeld();
  } catch (...) {
  }
  // What was handed to the window is shown before the run counts as ended: those calls use the
  // run, and whoever waits for the end may then let it go.
  try {
    window_.Drain();
  } catch (...) {
  }
  const RunOutcome outcome = replaced       ? RunOutcome::Replaced
                             : Terminated() ? RunOutcome::Stopped
                             : succeeded    ? RunOutcome::Succeeded
                                            : RunOutcome::Failed;
  // The front end hears how the run ended, before the run counts as ended.
  fields.outcome = outcome;
  try {
    SyncFields();
  } catch (...) {
  }
  outcome_ = outcome;
}

}  // namespace engine
