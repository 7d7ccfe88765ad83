#include "headless/RunHeadless.h"

#include <unistd.h>

#include "engine/DownloaderThread.h"
#include "engine/EventLoopUiThread.h"
#include "engine/Messages.h"
#include "engine/Settings.h"
#include "headless/ConsoleFrontEnd.h"

#ifndef LAUNCHER_SKIP_PEER_VERIFICATION
#define LAUNCHER_SKIP_PEER_VERIFICATION 0
#endif
#ifndef LAUNCHER_SKIP_HOST_VERIFICATION
#define LAUNCHER_SKIP_HOST_VERIFICATION 0
#endif

namespace headless {

int RunHeadless(bool fullCheck) {
  if (!engine::LoadSettings()) {
    return 1;
  }
  engine::EventLoopUiThread ui;
  ConsoleView view(stdout, ::isatty(STDOUT_FILENO) != 0);
  engine::MessageList messages;
  engine::LoadMessages(messages, engine::StringTable(), engine::kEnglishBase);
  engine::Taskbar* taskbar = nullptr;
  const engine::DownloadSettings settings(
      engine::AppSettings.baseUrl, engine::AppSettings.gamePath,
      fullCheck ? false : engine::AppSettings.backup, fullCheck, &view.status, &view.download,
      &view.speed, &view.fileBar, &view.totalBar, &view.startButton, &view.fullCheckButton,
      &messages, LAUNCHER_SKIP_PEER_VERIFICATION != 0, LAUNCHER_SKIP_HOST_VERIFICATION != 0);
  bool completed = false;
  {
    engine::TDownloaderThread run(true, &engine::AppSettings.savedTimestamp, &taskbar, settings,
                                  ui);
    run.Start();
    ui.ProcessUntil([&] { return run.Finished(); });
    completed = run.Completed();
  }
  view.Finish();
  // A run stopped by an error keeps whatever status it showed last: only a run that reached its
  // end steps with one of the two good messages counts.
  const int tag = view.status.Tag();
  return completed && (tag == engine::kMsgMayStart || tag == engine::kMsgUpToDate) ? 0 : 1;
}

}  // namespace headless
