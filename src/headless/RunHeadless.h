#pragma once

#include <cstdint>

namespace engine {
class Dialogs;
struct LauncherConfiguration;
}  // namespace engine
namespace platform {
class StopOnSignals;
}

namespace headless {

class JsonEvents;

// How the run shows itself on stdout.
enum class ProgressStyle {
  Bar,    // status lines and a progress line that redraws itself (a terminal)
  Lines,  // status lines and a progress line now and then (a file or a pipe)
  Json,   // JSON events for scripts (docs/progress-json.md); the caller writes "done"
};

// What the command line asks of a run in the terminal.
struct HeadlessOptions {
  // The launcher's settings and the rest main settled; the run saves its timestamp there.
  engine::LauncherConfiguration* configuration = nullptr;
  // Where boxes go: "caption: text" on stderr, JSON events too.
  engine::Dialogs* dialogs = nullptr;
  bool fullCheck = false;
  ProgressStyle progress = ProgressStyle::Lines;
  // Where the JSON events go; set for ProgressStyle::Json.
  JsonEvents* events = nullptr;
  // Where Ctrl-C, SIGTERM and SIGHUP arrive, and a closed stdout is told (may be null: no stop).
  platform::StopOnSignals* stopSignals = nullptr;
};

// One update run in the terminal, with the launcher's settings. Returns the process's
// exit code: 0 when the run ended with "You may start the game" or "All files are up to date",
// 1 otherwise (a failure, or a stop: Ctrl-C, SIGTERM, SIGHUP, or a reader of stdout that went
// away).
int RunHeadless(const HeadlessOptions& options);

}  // namespace headless
