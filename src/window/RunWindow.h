#pragma once

#include <functional>

#include "engine/formats/Dialogs.h"
#include "engine/run/LauncherConfiguration.h"

namespace platform {
class StopOnSignals;
}

namespace window {

// What the command line asks of the window.
struct WindowOptions {
  // The launcher's settings and the rest main settled; the runs save their timestamp there.
  engine::LauncherConfiguration* configuration = nullptr;
  // The windows close when the first run has ended, and the exit code says whether it
  // succeeded (for scripts and measurements); closing them in any way before that ends with 1.
  bool quitAfterUpdate = false;
  // The window shows its skin and texts and nothing else happens: no update run, no shortcut.
  bool preview = false;
  // Ends the process at once with the code, the windows as they are (the close button).
  std::function<void(int code)> endProcess;
  // Where SIGTERM, SIGINT and SIGHUP arrive (may be null): each stops the window as closing it
  // does, its run first.
  platform::StopOnSignals* stopSignals = nullptr;
};

// The launcher with its window: builds both windows, runs the first update and the event loop.
// Returns the process's exit code: 0 when the window was closed, except that a stop by a signal,
// and with `quitAfterUpdate` any close, give 1 unless the update has succeeded.
int RunWindow(int argc, char** argv, const WindowOptions& options);

// Shows the box of a launcher that cannot start, before any window exists: `show` shows it through
// the window's dialogs (into the support log `log` too, when there is one). Returns when the
// player closed it, or a signal asked the launcher to stop.
void ShowStartupError(int argc, char** argv,
                      const std::function<void(engine::Dialogs& dialogs)>& show,
                      engine::BoxRecorder* log, platform::StopOnSignals* stopSignals);

// True when a window can be shown: a display the toolkit can reach.
bool DisplayAvailable();

}  // namespace window
