/*
 * Runs one update on a worker thread: it fetches and checks files.xml, replaces the launcher if
 * needed, verifies the local files, downloads the rest and saves the list's timestamp. Status
 * texts and bar values are gathered first and reach the controls in one call on the user-interface
 * thread. A run that fails or is stopped still passes the end steps, which enable the buttons
 * again; an exception or a replaced launcher skips them. The file list is local to Execute, so the
 * pointer to it is usable only during the run.
 */
#include "engine/DownloaderThread.h"

#include <cstdlib>

#include "engine/Dialogs.h"
#include "engine/Fatal.h"
#include "engine/Messages.h"
#include "engine/Settings.h"
#include "engine/Text.h"
#include "engine/UpdateListSafety.h"
#include "platform/ExecutablePath.h"
#include "platform/Files.h"
#include "platform/Process.h"

namespace engine {

TDownloaderThread::TDownloaderThread(bool createSuspended, std::int64_t* savedTimestamp,
                                     Taskbar* const* taskbar, const DownloadSettings& copy,
                                     UiThread& ui)
    : TThread(true),
      settings(copy),
      savedTimestampRef(savedTimestamp),
      taskbarRef(taskbar),
      ui_(ui),
      selfExecutable_(platform::ExecutablePath()),
      restart_(&platform::ReplaceProcess) {
  // The empty test must come first, because back() on an empty string is undefined.
  if (settings.baseUrl.empty() || settings.baseUrl.back() != u'/') {
    ShowMessageBox(u"Address is not ending with \"/\"! (Did you use Skinwright?)", u"Error",
                   DialogIcon::Error);
    // Ends the process at once, without running destructors or exit handlers.
    std::_Exit(1);
  }
  LAUNCHER_CHECK(curl_global_init(CURL_GLOBAL_DEFAULT) == 0, "Units\\DownloaderThread", 366);
  tickFrequency = 1000000000;  // steady_clock ticks in nanoseconds
  // Null allocators make libbz2 use malloc and free.
  strm_.bzalloc = nullptr;
  strm_.bzfree = nullptr;
  strm_.opaque = nullptr;
  // The base is always constructed with true, so the worker first runs here, when all members are
  // set.
  if (!createSuspended) {
    Start();
  }
}

TDownloaderThread::~TDownloaderThread() {
  Terminate();
  // The worker may be waiting in Synchronize for this thread, so its calls are served until it has
  // finished; a plain wait would deadlock. A run that never started passes at once.
  ui_.ProcessUntil([this] { return Finished() || !Started(); });
  WaitFor();
  // Pairs with the constructor's curl_global_init and must come after the worker has ended, since
  // no other thread may be using libcurl.
  curl_global_cleanup();
}

std::int64_t TDownloaderThread::Tick() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Must run on the user-interface thread, which Apply sees to. Only values set since the last call
// are handed over, and clearing each flag keeps them from being applied twice.
void TDownloaderThread::ApplyFields() {
  if (pendingTag_) {
    settings.statusLabel->SetTag(*pendingTag_);
    pendingTag_.reset();
  }
  if (fields.filePositionSet) {
    settings.fileBar->SetPosition(fields.filePosition);
    fields.filePositionSet = false;
  }
  if (fields.fileMaxSet) {
    settings.fileBar->SetMax(fields.fileMax);
    fields.fileMaxSet = false;
  }
  if (fields.totalPositionSet) {
    settings.totalBar->SetPosition(fields.totalPosition);
    // The pointer is read afresh each time, and null means there is no taskbar to inform.
    if (Taskbar* taskbar = *taskbarRef) {
      taskbar->SetProgressValue(settings.totalBar->Position(), settings.totalBar->Max());
    }
    fields.totalPositionSet = false;
  }
  if (fields.totalMaxSet) {
    settings.totalBar->SetMax(fields.totalMax);
    fields.totalMaxSet = false;
  }
  if (fields.statusSet) {
    // A status taken from the message list is shown in the language the window has now: the
    // user may have switched it while the text was on its way.
    std::u16string text = fields.status;
    // Index 0 means the text came from no message and is shown as stored. The count check keeps
    // the index inside the list.
    if (statusMessage_ != 0 && settings.messages->Count() > statusMessage_) {
      text = (*settings.messages)[statusMessage_] + statusTrailing_;
    }
    settings.statusLabel->SetCaption(text);
    fields.statusSet = false;
  }
  if (fields.downloadStatusSet) {
    settings.downloadLabel->SetCaption(fields.downloadStatus);
    fields.downloadStatusSet = false;
  }
  if (fields.speedSet) {
    settings.speedLabel->SetCaption(fields.speed);
    fields.speedSet = false;
  }
}

void TDownloaderThread::Apply() {
  ui_.Synchronize([this] { ApplyFields(); });
}

void TDownloaderThread::ApplyButtons() {
  ui_.Synchronize([this] {
    settings.startButton->SetEnabled(buttonsEnabled);
    settings.fullCheckButton->SetEnabled(buttonsEnabled);
  });
}

// Only stores the status; it shows with the next Apply. A negative number picks the same text as
// its positive one but stays negative in the tag: -3 shows message 3 and sets tag -3.
void TDownloaderThread::ShowStatus(int message, const std::u16string& trailing) {
  const int index = message < 0 ? -message : message;
  pendingTag_ = message;
  statusMessage_ = index;
  statusTrailing_ = trailing;
  fields.SetStatus((*settings.messages)[index] + trailing);
}

void TDownloaderThread::ClearStatus() {
  // Without this, ApplyFields would put the last message back in place of the empty text. The
  // label's tag is left as it was.
  statusMessage_ = 0;
  fields.SetStatus(u"");
}

void TDownloaderThread::ReportFailedTransfer() {
  // The tag is set before the box, which returns only when the user has dismissed it; the status
  // text follows after that.
  ui_.Synchronize([this] { settings.statusLabel->SetTag(kMsgCouldNotUpdate); });
  // While the list itself is being fetched there is no current file, so the box then has an empty
  // text.
  const bool hasCurrent = files_ != nullptr && current != kNone && current < files_->size();
  ShowMessageBox(hasCurrent ? (*files_)[current].path : std::u16string(), u"Unable to download...",
                 DialogIcon::Error);
  ShowStatus(kMsgCouldNotUpdate);
  Apply();
}

void TDownloaderThread::SetLabelsVisible(bool download, bool speed) {
  ui_.Synchronize([this, download, speed] {
    settings.downloadLabel->SetVisible(download);
    settings.speedLabel->SetVisible(speed);
  });
}

void TDownloaderThread::SetTaskbarState(Taskbar::State state) {
  ui_.Synchronize([this, state] {
    if (Taskbar* taskbar = *taskbarRef) {
      taskbar->SetProgressState(state);
    }
  });
}

void TDownloaderThread::EndSteps() {
  if (easyHandle_ != nullptr) {
    curl_easy_cleanup(easyHandle_);
    // Null tells the end of Execute that the handle is already released.
    easyHandle_ = nullptr;
  }
  SetLabelsVisible(false, false);
  // Position 1 of 1 leaves both bars full.
  fields.SetFileMax(1).SetFilePosition(1).SetTotalMax(1).SetTotalPosition(1);
  fields.SetDownloadStatus(u"").SetSpeed(u"");
  Apply();
  SetTaskbarState(Taskbar::State::NoProgress);
  buttonsEnabled = true;
  ApplyButtons();
  // Set last, so whoever reads true finds the buttons already enabled.
  completed_ = true;
}

void TDownloaderThread::Execute() {
  std::vector<File> files;
  files_ = &files;
  try {
    easyHandle_ = curl_easy_init();
    if (easyHandle_ == nullptr) {
      ReportFailedTransfer();
      EndSteps();
      return;
    }
    ui_.Synchronize([this] {
      settings.downloadLabel->SetVisible(true);
      settings.speedLabel->SetVisible(true);
      totalMaxShown_ = settings.totalBar->Max();
    });
    buttonsEnabled = false;
    ApplyButtons();
    ShowStatus(kMsgDownloadingList);
    Apply();

    // The update list.
    url = Utf16ToUtf8(settings.baseUrl) + "files.xml";
    body.clear();
    SetCommonOptions(easyHandle_);
    curl_easy_setopt(easyHandle_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easyHandle_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easyHandle_, CURLOPT_WRITEFUNCTION, &TDownloaderThread::ListWriteCallback);
    curl_easy_setopt(easyHandle_, CURLOPT_HEADERFUNCTION, &TDownloaderThread::HeaderCallback);
    curl_easy_setopt(easyHandle_, CURLOPT_HEADERDATA, this);
    SetLabelsVisible(true, true);
    fields.SetSpeed(u"");
    Apply();
    lastTick = Tick();
    const bool listFetched = Perform(easyHandle_);
    // Drops the list request's options and callbacks before the handle serves another kind of
    // request.
    curl_easy_reset(easyHandle_);
    if (!listFetched) {
      // A run that was asked to stop ends without a failure box.
      if (!Terminated()) {
        ReportFailedTransfer();
      }
      EndSteps();
      return;
    }
    ClearStatus();
    fields.SetSpeed(u"");
    SetLabelsVisible(false, false);
    Apply();

    // Everything is read and checked before anything is written.
    const UpdateList list = ParseUpdateList(body, files);
    body.clear();
    if (const auto unsafe = CheckUpdateList(list, files)) {
      ShowMessageBox(unsafe->path + u": " + unsafe->reason, u"Error in XML file!",
                     DialogIcon::Error);
      ShowStatus(kMsgCouldNotUpdate);
      Apply();
      files.clear();
      EndSteps();
      return;
    }

    if (list.self) {
      std::vector<File> entries = std::move(files);
      // A moved-from vector has no guaranteed content, so it is cleared. The list stays empty
      // during ReplaceSelf and gets its entries back only if the launcher is current.
      files.clear();
      const SelfOutcome outcome = ReplaceSelf(*list.self);
      if (outcome == SelfOutcome::Replaced) {
        return;
      }
      if (outcome == SelfOutcome::DownloadFailed) {
        EndSteps();
        return;
      }
      files = std::move(entries);
    }

    // A list newer than the saved timestamp forces a full check even when the settings ask for
    // none.
    const bool fullCheck =
        settings.fullCheck ||
        IsNewerTimestamp(list.timestamp, static_cast<std::uint64_t>(*savedTimestampRef));
    // The backup folder starts empty for each full check; errors here are ignored and do not stop
    // the run.
    if (fullCheck && settings.backup) {
      std::error_code ignored;
      if (std::filesystem::is_directory("backup", ignored)) {
        std::filesystem::remove_all("backup", ignored);
      }
      std::filesystem::create_directory("backup", ignored);
    }
    CheckFiles(fullCheck);
    if (Terminated()) {
      EndSteps();
      return;
    }
    // DownloadFiles requests large files one by one from the front and stops at the first smaller
    // one, so they must come first.
    OrderLargeFirst(files);
    const bool downloaded = DownloadFiles();
    // A failed download leaves the saved timestamp alone, so the next run still sees the list as
    // newer and checks in full.
    if (downloaded &&
        IsNewerTimestamp(list.timestamp, static_cast<std::uint64_t>(*savedTimestampRef))) {
      // The files reach the disk before the state that vouches for them.
      platform::SyncFileSystem(std::filesystem::current_path());
      SaveTimestamp(static_cast<std::int64_t>(list.timestamp));
      *savedTimestampRef = static_cast<std::int64_t>(list.timestamp);
    }
    EndSteps();
  } catch (const std::exception& error) {
    // The application's standard error report; the run stops where it is.
    AbandonTarget();
    ShowMessageBox(Utf8ToUtf16(error.what()), kApplicationTitle, DialogIcon::Error);
  } catch (...) {
    AbandonTarget();
  }
  // A run stopped by an error skips the end steps, but not the release of its handle.
  if (easyHandle_ != nullptr) {
    curl_easy_cleanup(easyHandle_);
    easyHandle_ = nullptr;
  }
  files_ = nullptr;
}

}  // namespace engine
