#pragma once

#include <QString>
#include <cstdint>

namespace window {

// The launcher with its window: builds both windows, runs the first update and the event loop.
// With `quitAfterUpdate` the windows close when the first run has ended, and the exit code says
// whether it succeeded (for scripts and measurements). Returns the process's exit code.
// A launcher that a self-replacement started never replaces itself again. With `preview` the
// window shows its skin and texts and nothing else happens: no update run, no shortcut.
// `speedLimitBytesPerSecond` is the player's speed limit for every run (0: none).
int RunWindow(int argc, char** argv, bool quitAfterUpdate, bool startedBySelfReplacement,
              bool preview = false, std::int64_t speedLimitBytesPerSecond = 0);

// Shows one box before any window exists (the launcher cannot start) and returns when the
// player closed it.
void ShowStartupError(int argc, char** argv, const QString& caption, const QString& text);

// True when a window can be shown: a display the toolkit can reach.
bool DisplayAvailable();

}  // namespace window
