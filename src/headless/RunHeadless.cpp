/*
 * Runs one update on a downloader thread while the calling thread handles its user-interface work
 * and ticks the view. The message list, view and settings are built first, then the run is created
 * suspended, published for stops and started. A stop reaches it through a pointer shared under a
 * mutex. The outcome becomes the exit code once the run is destroyed.
 */
#include "headless/RunHeadless.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>

#include "engine/formats/Messages.h"
#include "engine/formats/StringTable.h"
#include "engine/run/DownloaderThread.h"
#include "engine/run/EventLoopUiThread.h"
#include "engine/run/LauncherConfiguration.h"
#include "headless/ConsoleFrontEnd.h"
#include "headless/JsonProgressView.h"
#include "platform/StopOnSignals.h"

namespace headless {

namespace {

// How often the front end is told that time goes on (JsonProgressView's sign of life).
constexpr auto kTickInterval = std::chrono::milliseconds(100);

// Points the stops at the run for as long as it lives.
class StopTheRun {
 public:
  // The handler keeps references to the mutex and the pointer, not copies, so both must outlive
  // this object; it finds whichever run is published when the stop comes, or none.
  StopTheRun(platform::StopOnSignals* stopSignals, std::mutex& runMutex,
             engine::TDownloaderThread*& running)
      : stopSignals_(stopSignals) {
    if (stopSignals_ != nullptr) {
      stopSignals_->OnStop([&runMutex, &running] {
        std::lock_guard lock(runMutex);
        if (running != nullptr) {
          running->Terminate();
        }
      });
    }
  }
  // Detaches the handler before the mutex and pointer it refers to go out of scope, as they are
  // declared earlier in RunHeadless.
  ~StopTheRun() {
    if (stopSignals_ != nullptr) {
      stopSignals_->OnStop(nullptr);
    }
  }
  StopTheRun(const StopTheRun&) = delete;
  StopTheRun& operator=(const StopTheRun&) = delete;

  bool Requested() const { return stopSignals_ != nullptr && stopSignals_->Requested(); }
  // For a reader of stdout that went away.
  void Request() const {
    if (stopSignals_ != nullptr) {
      stopSignals_->RequestStop();
    }
  }

 private:
  platform::StopOnSignals* stopSignals_;
};

}  // namespace

int RunHeadless(const HeadlessOptions& options) {
  const bool fullCheck = options.fullCheck;
  // The run a stop ends, under a lock so that it is never stopped while it is destroyed.
  std::mutex runMutex;
  engine::TDownloaderThread* running = nullptr;
  const StopTheRun stops(options.stopSignals, runMutex, running);
  engine::LauncherConfiguration& configuration = *options.configuration;
  engine::EventLoopUiThread ui;
  // Declared before the view, which keeps a reference to it.
  engine::MessageList messages;
  engine::LoadMessages(messages, engine::StringTable(*configuration.resources),
                       engine::kEnglishBase);
  std::unique_ptr<TerminalFrontEnd> frontEnd;
  // Json needs options.events set. Its events already carry the caller's closed-reader callback,
  // so only ConsoleView is given one here.
  if (options.progress == ProgressStyle::Json) {
    frontEnd = std::make_unique<JsonProgressView>(*options.events, messages,
                                                  configuration.productName, *options.dialogs);
  } else {
    frontEnd = std::make_unique<ConsoleView>(stdout, options.progress == ProgressStyle::Bar,
                                             messages, configuration.productName, *options.dialogs,
                                             [&stops] { stops.Request(); });
  }
  TerminalFrontEnd& view = *frontEnd;
  // A full check never backs up: with the backup setting on, fullCheck true gives false and
  // fullCheck false gives true.
  const engine::DownloadSettings settings = engine::RunSettings(
      configuration,
      {.fullCheck = fullCheck, .backup = !fullCheck && configuration.AppSettings.backup}, view,
      messages);
  engine::RunOutcome outcome = engine::RunOutcome::Running;
  {
    engine::TDownloaderThread run(engine::ThreadStart::Suspended,
                                  &configuration.AppSettings.savedTimestamp, settings, ui);
    {
      std::lock_guard lock(runMutex);
      running = &run;
      // An earlier stop found a null pointer and ended nothing, so the request is looked up again
      // once the run is published.
      if (stops.Requested()) {
        run.Terminate();  // a stop that came before the run existed
      }
    }
    run.Start();
    while (!run.Finished()) {
      const auto until = std::chrono::steady_clock::now() + kTickInterval;
      // Ends early when the run finishes, otherwise after 100 ms, so the view is ticked even when
      // nothing arrives.
      ui.ProcessUntil([&] { return run.Finished() || std::chrono::steady_clock::now() >= until; });
      view.Tick(std::chrono::steady_clock::now());
    }
    {
      // Waits for a Terminate in progress, then hides the run from later stops before the closing
      // brace destroys it.
      std::lock_guard lock(runMutex);
      running = nullptr;
    }
    outcome = run.Outcome();
  }
  view.Finish();
  // Goes to stderr, which keeps stdout pure JSON for scripts.
  if (outcome == engine::RunOutcome::Stopped) {
    std::fputs("Stopped.\n", stderr);
  }
  return outcome == engine::RunOutcome::Succeeded ? 0 : 1;
}

}  // namespace headless
