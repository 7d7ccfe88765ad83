// The launcher: brings the game client in its folder up to date, then lets the player start it.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "engine/formats/SpeedLimitText.h"
#include "engine/run/SupportLog.h"
#include "headless/JsonDialogs.h"
#include "headless/JsonEvents.h"
#include "headless/RunHeadless.h"
#ifdef LAUNCHER_WITH_WINDOW
#include "window/RunWindow.h"
#endif
#include "platform/ExecutablePath.h"
#include "platform/ExecutableResources.h"
#include "platform/FolderLock.h"
#include "platform/Process.h"
#include "platform/StopOnSignals.h"

#ifndef LAUNCHER_VERSION
#define LAUNCHER_VERSION "0"
#endif

namespace {

// What the command line asked for.
struct Request {
  bool headless = false;
  bool fullCheck = false;
  bool quitAfterUpdate = false;
  bool preview = false;
  bool startedBySelfReplacement = false;
  std::string limitRate;
  bool limitRateGiven = false;
  std::string progress;  // "bar", "lines", "json"; empty: by what stdout is
};

// A failure before the run: a line on stderr and, for scripts, an "error" event.
void StartupError(headless::JsonEvents* events, const std::string& caption,
                  const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  if (events != nullptr) {
    events->Error(caption, text, "");
  }
}

int Launch(int argc, char** argv, Request request, headless::JsonEvents* events,
           platform::StopOnSignals& stopSignals) {
  const bool headless = request.headless;
  const bool fullCheck = request.fullCheck;
  const bool startedBySelfReplacement = request.startedBySelfReplacement;
  // Any --progress asks for the terminal mode: the window has no use for it.
  const bool terminal = headless || fullCheck || !request.progress.empty();
  // The option wins over the environment; a variable set to nothing is no limit.
  const char* limitRateVariable = std::getenv("LAUNCHER_LIMIT_RATE");
  if (!request.limitRateGiven && limitRateVariable != nullptr) {
    request.limitRate = limitRateVariable;
  }
  std::int64_t speedLimit = 0;
  if (request.limitRateGiven || !request.limitRate.empty()) {
    const auto parsed = engine::ParseSpeedLimit(request.limitRate);
    if (!parsed) {
      StartupError(events, request.limitRateGiven ? "--limit-rate" : "LAUNCHER_LIMIT_RATE",
                   parsed.Error());
      return 2;
    }
    speedLimit = parsed.Value();
  }

  // List paths, backup and data.dat resolve inside the client folder however we were started.
  const std::filesystem::path folder = platform::ExecutableFolder();
  std::error_code error;
  std::filesystem::current_path(folder, error);
  if (error) {
    StartupError(events, "Error",
                 "Cannot enter the launcher's folder " + folder.string() + ": " + error.message());
    return 1;
  }
#ifdef LAUNCHER_WITH_WINDOW
  const bool windowed = !terminal && window::DisplayAvailable();
  if (request.preview) {
    if (!windowed) {
      std::fputs("--preview shows the window, and there is no display to show it on.\n", stderr);
      return 1;
    }
    window::WindowOptions options;
    options.preview = true;
    options.stopSignals = &stopSignals;
    return window::RunWindow(argc, argv, options);  // writes nothing: no folder lock
  }
#else
  (void)argc;  // only the window reads the arguments itself
  (void)argv;
  if (request.preview) {
    std::fputs("This build has no window to preview.\n", stderr);
    return 1;
  }
#endif

  // One launcher per client folder: a second one would work on the same files, and each run
  // removes the temporary files it finds there.
  std::optional<platform::FolderLock> lock;
  const platform::FolderLock::Status locked = platform::FolderLock::TryLock(folder, lock);
  if (locked == platform::FolderLock::Status::HeldElsewhere ||
      locked == platform::FolderLock::Status::NotAFile) {
    const std::string text =
        locked == platform::FolderLock::Status::HeldElsewhere
            ? "Another launcher is already running in " + folder.string() +
                  ". Wait until it has finished, or close it, and start again."
            : "The launcher cannot lock " + (folder / platform::FolderLock::kFileName).string() +
                  ": a link or a folder stands there instead of a file. Remove it and start "
                  "again.";
#ifdef LAUNCHER_WITH_WINDOW
    if (windowed) {
      window::ShowStartupError(argc, argv, "Error", QString::fromStdString(text), &stopSignals);
      return 1;
    }
#endif
    StartupError(events, "Error", text);
    return 1;
  }

  // Every box, with the technical reason behind it, also goes to the support log.
  const auto log = engine::OpenLauncherLog(
      platform::ExecutableResources(),
      std::string("launcher ") + LAUNCHER_VERSION + " in " + folder.string() +
          (startedBySelfReplacement ? ", started by its own replacement" : ""));
  const engine::BoxRecording recording(log.get());

#ifdef LAUNCHER_WITH_WINDOW
  if (windowed) {
    window::WindowOptions options;
    options.quitAfterUpdate = request.quitAfterUpdate;
    options.startedBySelfReplacement = startedBySelfReplacement;
    options.speedLimitBytesPerSecond = speedLimit;
    options.stopSignals = &stopSignals;
    return window::RunWindow(argc, argv, options);
  }
  if (!terminal) {
    std::fputs("No display to show the window on: updating in the terminal.\n", stderr);
  }
#else
  if (!terminal) {
    std::fputs("This build has no window: updating in the terminal.\n", stderr);
  }
#endif
  headless::HeadlessOptions options;
  options.fullCheck = fullCheck;
  options.startedBySelfReplacement = startedBySelfReplacement;
  options.speedLimitBytesPerSecond = speedLimit;
  options.events = events;
  options.stopSignals = &stopSignals;
  options.progress = request.progress == "json"     ? headless::ProgressStyle::Json
                     : request.progress == "bar"    ? headless::ProgressStyle::Bar
                     : request.progress == "lines"  ? headless::ProgressStyle::Lines
                     : ::isatty(STDOUT_FILENO) != 0 ? headless::ProgressStyle::Bar
                                                    : headless::ProgressStyle::Lines;
  return headless::RunHeadless(options);
}

}  // namespace

int main(int argc, char** argv) {
  // First of all, before any other thread: from here on SIGTERM, SIGINT and SIGHUP stop the
  // launcher (its run leaves no temporary behind) instead of killing it half-way, and a closed
  // stdout is a failed write instead of SIGPIPE.
  platform::StopOnSignals stopSignals;
  platform::SetArguments(std::vector<std::string>(argv + 1, argv + argc));
  Request request;
  request.startedBySelfReplacement = platform::TakeSelfReplacementMark();
  CLI::App app{"Brings the game client in this launcher's folder up to date."};
  app.add_flag("--headless", request.headless,
               "Run one update in the terminal instead of the window");
  app.add_flag("--full-check", request.fullCheck,
               "Verify the contents of every file, as the full-check "
               "button does");
  app.add_flag("--quit-after-update", request.quitAfterUpdate,
               "Close the window when the update has ended; the exit code tells how it went "
               "(closing it before the update succeeded, the close button too, gives 1)");
  app.add_flag("--preview", request.preview,
               "Show the window with its skin and texts only, to check a new skin: no update, "
               "the server is not asked")
      ->excludes("--headless")
      ->excludes("--full-check")
      ->excludes("--quit-after-update");
  app.add_option("--limit-rate", request.limitRate,
                 "Download at most RATE bytes a second, written as curl writes it: a number, "
                 "optionally with a decimal fraction and K, M or G for 1024, 1024² or 1024³ "
                 "bytes (500K, 2M, 1.5M); 0 for no limit. Without the option the environment's "
                 "LAUNCHER_LIMIT_RATE is taken; a value that is no speed, in either place, is a "
                 "usage error (exit code 2)")
      ->type_name("RATE");
  app.add_option(
         "--progress", request.progress,
         "How the terminal mode shows the run on stdout (implies it): bar, status lines "
         "and a bar that redraws itself (the default on a terminal); lines, status lines "
         "and a progress line every two seconds (the default otherwise); json, one JSON "
         "object a line for scripts, nothing else on stdout: {\"event\":\"status\","
         "\"message\"}, {\"event\":\"progress\",\"phase\":\"list\"|\"check\"|"
         "\"download\",\"path\",\"received\",\"total\",\"rate\"} (bytes as they "
         "travel, compressed; bytes a second; at most ten a second, and at least one a second "
         "while a phase is under way), {\"event\":"
         "\"error\",\"caption\",\"text\",\"detail\"} for every box (also on "
         "stderr), and {\"event\":\"done\",\"exit\"} last. See docs/progress-json.md")
      ->type_name("MODE")
      ->check(CLI::IsMember({"bar", "lines", "json"}))
      ->excludes("--preview");
  app.footer(
      "Exit codes: 0 the game is up to date (\"You may start the game\" or \"All files are up "
      "to date\"); 1 the update failed or was stopped (Ctrl-C, SIGTERM, SIGHUP, or a reader of "
      "stdout that went away), or the launcher could not start; 2 the command line or "
      "LAUNCHER_LIMIT_RATE is wrong. The window's close button ends the launcher at once with 0, "
      "whatever the update was doing; with --quit-after-update, closing the window in any way "
      "before the update has succeeded gives 1, so that a script never starts a half-updated "
      "game.");
  app.set_version_flag("--version", std::string("launcher ") + LAUNCHER_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? 0 : 2;
  }
  request.limitRateGiven = app.count("--limit-rate") > 0;

  // For scripts, every box is an event too, and "done" with the exit code ends the output.
  std::optional<headless::JsonEvents> events;
  std::optional<headless::JsonDialogs> dialogs;
  if (request.progress == "json") {
    // A script that stopped reading (`| head`) stops the run.
    events.emplace(stdout, [&stopSignals] { stopSignals.RequestStop(); });
    dialogs.emplace(*events);
    engine::SetDialogs(&*dialogs);
  }
  const int code = Launch(argc, argv, request, events ? &*events : nullptr, stopSignals);
  if (events) {
    events->Done(code);
    engine::SetDialogs(nullptr);
  }
  return code;
}
