// The launcher: brings the game client in its folder up to date, then lets the player start it.

#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "engine/formats/Branding.h"
#include "engine/formats/Dialogs.h"
#include "engine/formats/Settings.h"
#include "engine/formats/SpeedLimitText.h"
#include "engine/formats/Text.h"
#include "engine/formats/TrustedKeys.h"
#include "engine/run/LauncherConfiguration.h"
#include "engine/run/ProblemText.h"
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
#ifndef LAUNCHER_SKIP_PEER_VERIFICATION
#define LAUNCHER_SKIP_PEER_VERIFICATION 0
#define LAUNCHER_SKIP_HOST_VERIFICATION 0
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

// The launcher's settings and the rest of what its runs need, as far as they do not depend on
// the settings record (which LoadSettings reads).
engine::LauncherConfiguration Configure(const Request& request, std::int64_t speedLimit) {
  engine::LauncherConfiguration configuration;
  configuration.resources = &platform::ExecutableResources();
  configuration.folder = platform::ExecutableFolder();
  configuration.executable = platform::ExecutablePath();
  configuration.limits.speedLimitBytesPerSecond = speedLimit;
  configuration.startedBySelfReplacement = request.startedBySelfReplacement;
  configuration.skipPeerVerification = LAUNCHER_SKIP_PEER_VERIFICATION != 0;
  configuration.skipHostVerification = LAUNCHER_SKIP_HOST_VERIFICATION != 0;
  auto keys = engine::ReadTrustedKeys(*configuration.resources);
  if (keys) {
    configuration.trustedKeys = std::move(keys.Value());
  } else {
    configuration.trustedKeysFault = keys.Error();
  }
  return configuration;
}

// Takes the settings into the configuration (and the product's name that they choose).
void UseSettings(engine::LauncherConfiguration& configuration, engine::Settings settings) {
  configuration.AppSettings = std::move(settings);
  configuration.productName =
      engine::ProductName(*configuration.resources, configuration.AppSettings.shortcutName);
}

// `terminal` shows the boxes of the terminal modes ("caption: text" on stderr, and for scripts
// an "error" event too).
int Launch(int argc, char** argv, Request request, engine::Dialogs& terminal,
           headless::JsonEvents* events, platform::StopOnSignals& stopSignals) {
  const bool headless = request.headless;
  const bool fullCheck = request.fullCheck;
  // Any --progress asks for the terminal mode: the window has no use for it.
  const bool terminalMode = headless || fullCheck || !request.progress.empty();
  // The option wins over the environment; a variable set to nothing is no limit.
  const char* limitRateVariable = std::getenv("LAUNCHER_LIMIT_RATE");
  if (!request.limitRateGiven && limitRateVariable != nullptr) {
    request.limitRate = limitRateVariable;
  }
  std::int64_t speedLimit = 0;
  if (request.limitRateGiven || !request.limitRate.empty()) {
    const auto parsed = engine::ParseSpeedLimit(request.limitRate);
    if (!parsed) {
      terminal.ShowMessageBox(engine::Utf8ToUtf16(parsed.Error()),
                              request.limitRateGiven ? u"--limit-rate" : u"LAUNCHER_LIMIT_RATE",
                              engine::DialogIcon::Error);
      return 2;
    }
    speedLimit = parsed.Value();
  }
  engine::LauncherConfiguration configuration = Configure(request, speedLimit);
  const std::filesystem::path& folder = configuration.folder;

  // List paths, backup and data.dat resolve inside the client folder however we were started.
  std::error_code error;
  std::filesystem::current_path(folder, error);
  if (error) {
    terminal.ShowMessageBox(engine::Utf8ToUtf16("Cannot enter the launcher's folder " +
                                                folder.string() + ": " + error.message()),
                            u"Error", engine::DialogIcon::Error);
    return 1;
  }
#ifdef LAUNCHER_WITH_WINDOW
  const bool windowed = !terminalMode && window::DisplayAvailable();
  if (request.preview) {
    if (!windowed) {
      std::fputs("--preview shows the window, and there is no display to show it on.\n", stderr);
      return 1;
    }
    // A preview asks no server: it shows the skin of a launcher that may have no settings yet.
    auto settings = engine::LoadSettings(*configuration.resources, folder);
    UseSettings(configuration, settings ? std::move(settings.Value()) : engine::Settings());
    window::WindowOptions options;
    options.configuration = &configuration;
    options.preview = true;
    options.stopSignals = &stopSignals;
    return window::RunWindow(argc, argv, options);  // writes nothing: no folder lock
  }
  // The window's boxes before the window exists: the launcher cannot start.
  auto cannotStart = [&](engine::BoxRecorder* log,
                         const std::function<void(engine::Dialogs&)>& show) {
    if (windowed) {
      window::ShowStartupError(argc, argv, show, log, &stopSignals);
    } else {
      engine::LoggedDialogs logged(terminal, log);
      show(logged);
    }
  };
#else
  (void)argc;  // only the window reads the arguments itself
  (void)argv;
  if (request.preview) {
    std::fputs("This build has no window to preview.\n", stderr);
    return 1;
  }
  auto cannotStart = [&](engine::BoxRecorder* log,
                         const std::function<void(engine::Dialogs&)>& show) {
    engine::LoggedDialogs logged(terminal, log);
    show(logged);
  };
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
    cannotStart(nullptr, [&text](engine::Dialogs& dialogs) {
      dialogs.ShowMessageBox(engine::Utf8ToUtf16(text), u"Error", engine::DialogIcon::Error);
    });
    return 1;
  }

  // Every box, with the technical reason behind it, also goes to the support log.
  const auto log = engine::OpenLauncherLog(
      *configuration.resources,
      std::string("launcher ") + LAUNCHER_VERSION + " in " + folder.string() +
          (request.startedBySelfReplacement ? ", started by its own replacement" : ""));
  configuration.log = log.get();

  auto settings = engine::LoadSettings(*configuration.resources, folder);
  if (!settings) {
    cannotStart(log.get(), [&](engine::Dialogs& dialogs) {
      engine::ShowSettingsFailure(dialogs, settings.Error(), configuration.executable);
    });
    return 1;
  }
  UseSettings(configuration, std::move(settings.Value()));
  if (!engine::BaseUrlUsable(configuration.AppSettings.baseUrl)) {
    // As it always has, the launcher ends at once: no run may start.
    cannotStart(log.get(), [&](engine::Dialogs& dialogs) {
      engine::RunProblem problem;
      problem.kind = engine::RunProblem::Kind::AddressWithoutSlash;
      engine::ShowProblem(dialogs, problem, engine::MessageList(), configuration.productName);
    });
    std::_Exit(1);
  }

#ifdef LAUNCHER_WITH_WINDOW
  if (windowed) {
    window::WindowOptions options;
    options.configuration = &configuration;
    options.quitAfterUpdate = request.quitAfterUpdate;
    options.stopSignals = &stopSignals;
    // The close button ends the launcher at once, its windows as they are.
    options.endProcess = [](int code) { std::_Exit(code); };
    return window::RunWindow(argc, argv, options);
  }
  if (!terminalMode) {
    std::fputs("No display to show the window on: updating in the terminal.\n", stderr);
  }
#else
  if (!terminalMode) {
    std::fputs("This build has no window: updating in the terminal.\n", stderr);
  }
#endif
  engine::LoggedDialogs logged(terminal, log.get());
  headless::HeadlessOptions options;
  options.configuration = &configuration;
  options.dialogs = &logged;
  options.fullCheck = fullCheck;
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
#ifdef __GLIBC__
  // One heap for every thread: the run parses its list on its thread and the front end frees
  // what it was handed on another, and a heap per thread grows a page at a time, a system call
  // and a fault each, which on a list of tens of thousands of files costs more than sharing.
  mallopt(M_ARENA_MAX, 1);
#endif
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
  std::optional<headless::JsonDialogs> jsonDialogs;
  engine::StderrDialogs stderrDialogs;
  if (request.progress == "json") {
    // A script that stopped reading (`| head`) stops the run.
    events.emplace(stdout, [&stopSignals] { stopSignals.RequestStop(); });
    jsonDialogs.emplace(*events);
  }
  engine::Dialogs& terminal =
      jsonDialogs ? static_cast<engine::Dialogs&>(*jsonDialogs) : stderrDialogs;
  const int code = Launch(argc, argv, request, terminal, events ? &*events : nullptr, stopSignals);
  if (events) {
    events->Done(code);
  }
  return code;
}
