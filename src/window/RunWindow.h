#pragma once

#include <QString>
#include <cstdint>

namespace platform {
class StopOnSignals;
}

namespace window {

// What the command line asks of the window.
struct WindowOptions {
  // The windows close when the first run has ended, and the exit code says whether it
  // succeeded (for scripts and measurements); closing them in any way before that ends with 1.
  bool quitAfterUpdate = false;
  // A launcher that a self-replacement started never replaces itself again.
  bool startedBySelfReplacement = false;
  // The window shows its skin and texts and nothing else happens: no update run, no shortcut.
  bool preview = false;
  // The player's speed limit for every run (0: none).
  std::int64_t speedLimitBytesPerSecond = 0;
  // Where SIGTERM, SIGINT and SIGHUP arrive (may be null): each stops the window as closing it
  // does, its run first.
  platform::StopOnSignals* stopSignals = nullptr;
};

// The launcher with its window: builds both windows, runs the first update and the event loop.
// Returns the process's exit code: 0 when the window was closed, except that a stop by a signal,
// and with `quitAfterUpdate` any close, give 1 unless the update has succeeded.
int RunWindow(int argc, char** argv, const WindowOptions& options);

// Shows one box before any window exists (the launcher cannot start) and returns when the
// player closed it, or a signal asked the launcher to stop.
void ShowStartupError(int argc, char** argv, const QString& caption, const QString& text,
                      platform::StopOnSignals* stopSignals);

// True when a window can be shown: a display the toolkit can reach.
bool DisplayAvailable();

}  // namespace window
