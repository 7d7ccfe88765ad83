#include "headless/RunHeadless.h"

#include <cstdio>
#include <memory>
#include <mutex>

#include "engine/formats/Branding.h"
#include "engine/formats/Messages.h"
#include "engine/formats/Settings.h"
#include "engine/run/DownloaderThread.h"
#include "engine/run/EventLoopUiThread.h"
#include "headless/ConsoleFrontEnd.h"
#include "headless/JsonProgressView.h"
#include "headless/StopOnSignals.h"
#include "platform/ExecutableResources.h"

#ifndef LAUNCHER_SKIP_PEER_VERIFICATION
#define LAUNCHER_SKIP_PEER_VERIFICATION 0
#endif
#ifndef LAUNCHER_SKIP_HOST_VERIFICATION
#define LAUNCHER_SKIP_HOST_VERIFICATION 0
#endif

namespace headless {

int RunHeadless(const HeadlessOptions& options) {
  const bool fullCheck = options.fullCheck;
  // The run a signal stops, under a lock so that it is never stopped while it is destroyed.
  std::mutex runMutex;
  engine::TDownloaderThread* running = nullptr;
  StopOnSignals signals([&] {
    std::lock_guard lock(runMutex);
    if (running != nullptr) {
      running->Terminate();
    }
  });
  if (!engine::LoadSettings()) {
    return 1;
  }
  engine::EventLoopUiThread ui;
  engine::MessageList messages;
  engine::LoadMessages(messages, engine::StringTable(), engine::kEnglishBase);
  std::unique_ptr<TerminalFrontEnd> frontEnd;
  if (options.progress == ProgressStyle::Json) {
    frontEnd = std::make_unique<JsonProgressView>(*options.events, messages, ui);
  } else {
    frontEnd = std::make_unique<ConsoleView>(stdout, options.progress == ProgressStyle::Bar);
  }
  TerminalFrontEnd& view = *frontEnd;
  engine::Taskbar* taskbar = nullptr;
  engine::DownloadSettings settings(
      engine::AppSettings.baseUrl, engine::AppSettings.gamePath,
      fullCheck ? false : engine::AppSettings.backup, fullCheck, &view.status, &view.download,
      &view.speed, &view.fileBar, &view.totalBar, &view.startButton, &view.fullCheckButton,
      &messages, LAUNCHER_SKIP_PEER_VERIFICATION != 0, LAUNCHER_SKIP_HOST_VERIFICATION != 0);
  settings.clientFolder = engine::LauncherFolder();
  settings.applicationTitle =
      engine::ProductName(platform::ExecutableResources(), engine::AppSettings.shortcutName);
  settings.startedBySelfReplacement = options.startedBySelfReplacement;
  settings.limits.speedLimitBytesPerSecond = options.speedLimitBytesPerSecond;
  engine::LoadTrustedKeys(settings, platform::ExecutableResources());
  engine::RunOutcome outcome = engine::RunOutcome::Running;
  {
    engine::TDownloaderThread run(true, &engine::AppSettings.savedTimestamp, &taskbar, settings,
                                  ui);
    {
      std::lock_guard lock(runMutex);
      running = &run;
      if (signals.Received()) {
        run.Terminate();  // a signal that came before the run existed
      }
    }
    run.Start();
    ui.ProcessUntil([&] { return run.Finished(); });
    {
      std::lock_guard lock(runMutex);
      running = nullptr;
    }
    outcome = run.Outcome();
  }
  view.Finish();
  if (outcome == engine::RunOutcome::Stopped) {
    std::fputs("Stopped.\n", stderr);
  }
  return outcome == engine::RunOutcome::Succeeded ? 0 : 1;
}

}  // namespace headless
