// The launcher: brings the game client in its folder up to date, then lets the player start it.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "engine/formats/SpeedLimitText.h"
#include "engine/run/SupportLog.h"
#include "headless/RunHeadless.h"
#ifdef LAUNCHER_WITH_WINDOW
#include "window/RunWindow.h"
#endif
#include "platform/ExecutablePath.h"
#include "platform/ExecutableResources.h"
#include "platform/FolderLock.h"
#include "platform/Process.h"

#ifndef LAUNCHER_VERSION
#define LAUNCHER_VERSION "0"
#endif

int main(int argc, char** argv) {
  platform::SetArguments(std::vector<std::string>(argv + 1, argv + argc));
  const bool startedBySelfReplacement = platform::TakeSelfReplacementMark();
  CLI::App app{"Brings the game client in this launcher's folder up to date."};
  bool headless = false;
  bool fullCheck = false;
  bool quitAfterUpdate = false;
  app.add_flag("--headless", headless, "Run one update in the terminal instead of the window");
  app.add_flag("--full-check", fullCheck,
               "Verify the contents of every file, as the full-check "
               "button does");
  app.add_flag("--quit-after-update", quitAfterUpdate,
               "Close the window when the update has ended; the exit code tells how it went");
  bool preview = false;
  app.add_flag("--preview", preview,
               "Show the window with its skin and texts only, to check a new skin: no update, "
               "the server is not asked")
      ->excludes("--headless")
      ->excludes("--full-check")
      ->excludes("--quit-after-update");
  std::string limitRate;
  app.add_option("--limit-rate", limitRate,
                 "Download at most RATE bytes a second, written as curl writes it: a number, "
                 "optionally with a decimal fraction and K, M or G for 1024, 1024² or 1024³ "
                 "bytes (500K, 2M, 1.5M); 0 for no limit. Without the option the environment's "
                 "LAUNCHER_LIMIT_RATE is taken; a value that is no speed, in either place, is a "
                 "usage error (exit code 2)")
      ->type_name("RATE");
  app.footer(
      "Exit codes: 0 the game is up to date (\"You may start the game\" or \"All files are up "
      "to date\"); 1 the update failed or was stopped (Ctrl-C, closing the window), or the "
      "launcher could not start; 2 the command line or LAUNCHER_LIMIT_RATE is wrong.");
  app.set_version_flag("--version", std::string("launcher ") + LAUNCHER_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? 0 : 2;
  }
  // The option wins over the environment; a variable set to nothing is no limit.
  const bool limitRateGiven = app.count("--limit-rate") > 0;
  const char* limitRateVariable = std::getenv("LAUNCHER_LIMIT_RATE");
  if (!limitRateGiven && limitRateVariable != nullptr) {
    limitRate = limitRateVariable;
  }
  std::int64_t speedLimit = 0;
  if (limitRateGiven || !limitRate.empty()) {
    const auto parsed = engine::ParseSpeedLimit(limitRate);
    if (!parsed) {
      std::fprintf(stderr, "%s: %s\n", limitRateGiven ? "--limit-rate" : "LAUNCHER_LIMIT_RATE",
                   parsed.Error().c_str());
      return 2;
    }
    speedLimit = parsed.Value();
  }

  // List paths, backup and data.dat resolve inside the client folder however we were started.
  const std::filesystem::path folder = platform::ExecutableFolder();
  std::error_code error;
  std::filesystem::current_path(folder, error);
  if (error) {
    std::fprintf(stderr, "Cannot enter the launcher's folder %s: %s\n", folder.c_str(),
                 error.message().c_str());
    return 1;
  }
#ifdef LAUNCHER_WITH_WINDOW
  const bool windowed = !headless && !fullCheck && window::DisplayAvailable();
  if (preview) {
    if (!windowed) {
      std::fputs("--preview shows the window, and there is no display to show it on.\n", stderr);
      return 1;
    }
    return window::RunWindow(argc, argv, false, false, true);  // writes nothing: no folder lock
  }
#else
  if (preview) {
    std::fputs("This build has no window to preview.\n", stderr);
    return 1;
  }
#endif

  // One launcher per client folder: a second one would work on the same files, and each run
  // removes the temporary files it finds there.
  std::optional<platform::FolderLock> lock;
  if (platform::FolderLock::TryLock(folder, lock) == platform::FolderLock::Status::HeldElsewhere) {
    const std::string text = "Another launcher is already running in " + folder.string() +
                             ". Wait until it has finished, or close it, and start again.";
#ifdef LAUNCHER_WITH_WINDOW
    if (windowed) {
      window::ShowStartupError(argc, argv, "Error", QString::fromStdString(text));
      return 1;
    }
#endif
    std::fprintf(stderr, "Error: %s\n", text.c_str());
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
    return window::RunWindow(argc, argv, quitAfterUpdate, startedBySelfReplacement, false,
                             speedLimit);
  }
  if (!headless && !fullCheck) {
    std::fputs("No display to show the window on: updating in the terminal.\n", stderr);
  }
#else
  if (!headless) {
    std::fputs("This build has no window: updating in the terminal.\n", stderr);
  }
#endif
  headless::HeadlessOptions options;
  options.fullCheck = fullCheck;
  options.startedBySelfReplacement = startedBySelfReplacement;
  options.speedLimitBytesPerSecond = speedLimit;
  return headless::RunHeadless(options);
}
