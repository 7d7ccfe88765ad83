#pragma once

namespace window {

// The launcher with its window: builds both windows, runs the first update and the event loop.
// With `quitAfterUpdate` the windows close when the first run has ended, and the exit code says
// whether it succeeded (for scripts and measurements). Returns the process's exit code.
int RunWindow(int argc, char** argv, bool quitAfterUpdate);

// True when a window can be shown: a display the toolkit can reach.
bool DisplayAvailable();

}  // namespace window
