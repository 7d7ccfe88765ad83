#pragma once
// One update run: a worker thread that brings the client folder in line with the server's update
// list and reports to its front end only through its state and its problems (RunReport).
//
// Execute sequences the run's phases, each a unit of its own with what it needs as parameters:
// FetchList (ListPhase), SignatureVouchesForList (SignaturePhase), ReplaceSelf (SelfReplace),
// CheckFiles, DownloadFiles (DownloadPhase). Their requests go through a Transport (libcurl:
// CurlTransport), the answers' streams through StreamTransfers into the StreamWriter.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/formats/UpdateList.h"
#include "engine/run/Clock.h"
#include "engine/run/DownloadSettings.h"
#include "engine/run/RunBoxes.h"
#include "engine/run/RunReport.h"
#include "engine/run/RunState.h"
#include "engine/run/StreamTransfers.h"
#include "engine/run/StreamWriter.h"
#include "engine/run/Thread.h"
#include "engine/run/UiThread.h"
#include "engine/run/WindowCalls.h"

namespace engine {

class TDownloaderThread : public TThread {
 public:
  // Copies the settings; the run's state continues from what the front end shows. `ui` carries
  // every state the run applies to the user-interface thread. A base address that does not end
  // with "/" (which the launcher refuses before it makes a run) ends the program.
  TDownloaderThread(ThreadStart start, std::int64_t* savedTimestampRef,
                    const DownloadSettings& settings, UiThread& ui);
  // Asks a running run to stop and waits for it, serving its calls to the user-interface
  // thread meanwhile. A stop takes effect within moments whatever the run is doing, and leaves
  // no temporary file behind.
  ~TDownloaderThread() override;

  // The launcher's own executable (default: the running one) and what starts its replacement
  // (default: replace this process with it, same arguments; false when that failed). Tests
  // point both elsewhere.
  void SetSelfExecutable(std::filesystem::path path) { selfExecutable_ = std::move(path); }
  void SetRestart(std::function<bool(const std::filesystem::path&)> restart) {
    restart_ = std::move(restart);
  }

  RunOutcome Outcome() const { return outcome_; }

 protected:
  void Execute() override;
  // Wakes the front end's loop, which would otherwise see the end only at its next look.
  void AfterFinish() override {
    ui_.Queue([] {});
  }

 private:
  // The run itself: true when it brought the client up to date, `replaced` when the launcher
  // was replaced and started anew.
  bool Run(bool& replaced);
  // The list is applied: the launcher itself, the check, the downloads and the saved timestamp.
  bool ApplyList(ParsedList& parsed, StreamTransfers& transfers, bool& replaced);
  bool Signed() const {
    return !settings.trustedKeys.empty() || !settings.trustedKeysFault.empty();
  }
  StreamWriter::Options WriterOptions() const;
  // Removes what earlier runs left of their temporaries and marks what stands at each file's
  // place, in one pass over the folders just before the check.
  void ScanClientFolder(std::vector<File>& files, const std::optional<SelfEntry>& self) const;

  DownloadSettings settings;
  std::int64_t* savedTimestampRef;
  UiThread& ui_;
  WindowCalls window_{ui_};  // every call of the run and its checkers to the front end
  RunBoxes boxes_{StopToken(), window_, *settings.view};  // every box of the run and its checkers
  SteadyClock clock_;
  ActiveClock activeClock_{clock_};  // the time the run did not wait for its front end
  RunReport report_;
  std::filesystem::path selfExecutable_;
  std::function<bool(const std::filesystem::path&)> restart_;
  std::atomic<RunOutcome> outcome_{RunOutcome::Running};
};

}  // namespace engine
