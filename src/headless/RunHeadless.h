#pragma once

#include <cstdint>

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
  bool fullCheck = false;
  // A launcher that a self-replacement started never replaces itself again.
  bool startedBySelfReplacement = false;
  // The player's speed limit in bytes a second; 0 for none.
  std::int64_t speedLimitBytesPerSecond = 0;
  ProgressStyle progress = ProgressStyle::Lines;
  // Where the JSON events go; set for ProgressStyle::Json.
  JsonEvents* events = nullptr;
  // Where Ctrl-C, SIGTERM and SIGHUP arrive, and a closed stdout is told (may be null: no stop).
  platform::StopOnSignals* stopSignals = nullptr;
};

// One update run in the terminal, with the launcher's embedded settings. Returns the process's
// exit code: 0 when the run ended with "You may start the game" or "All files are up to date",
// 1 otherwise (a failure, or a stop: Ctrl-C, SIGTERM, SIGHUP, or a reader of stdout that went
// away).
int RunHeadless(const HeadlessOptions& options);

}  // namespace headless
