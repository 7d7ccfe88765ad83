// The launcher: brings the game client in its folder up to date, then lets the player start it.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <optional>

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
  app.set_version_flag("--version", std::string("launcher ") + LAUNCHER_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? 0 : 2;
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
    return window::RunWindow(argc, argv, quitAfterUpdate, startedBySelfReplacement);
  }
  if (!headless && !fullCheck) {
    std::fputs("No display to show the window on: updating in the terminal.\n", stderr);
  }
#else
  if (!headless) {
    std::fputs("This build has no window: updating in the terminal.\n", stderr);
  }
#endif
  return headless::RunHeadless(fullCheck, startedBySelfReplacement);
}
