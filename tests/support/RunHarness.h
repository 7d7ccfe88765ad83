#pragma once
// Runs one real update run in-process: the harness is the run's front end and keeps every state
// the run applied, the test's own thread is the user-interface thread, and the launcher's folder
// is a test folder.

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/formats/Messages.h"
#include "engine/run/DownloadSettings.h"
#include "engine/run/DownloaderThread.h"
#include "engine/run/LauncherConfiguration.h"
#include "engine/run/RunState.h"
#include "engine/run/RunView.h"
#include "support/RecordingDialogs.h"

namespace testing_support {

struct RunOptions {
  bool fullCheck = false;
  bool backup = false;
  std::u16string gamePath = u"bin\\game";
  // The launcher's own file; default <folder>/launcher.
  std::optional<std::filesystem::path> selfExecutable;
  int language = engine::kEnglishBase;
  bool restartSucceeds = true;  // what starting the new launcher reports
  bool startedBySelfReplacement = false;
  engine::RunLimits limits;
  // The keys the launcher trusts to sign its list (none: lists are applied unsigned), or why
  // its keys could not be read.
  std::vector<engine::PublicKey> trustedKeys;
  std::string trustedKeysFault;
  // Looked at while the run goes on (on the test's thread, about every 20 ms): once it holds,
  // the run is asked to stop, as closing the window does.
  std::function<bool()> stopWhen;
  // Called on the test's thread (the user-interface thread) about every 20 ms while the run
  // goes on, with the window's message list: a player switching the language, say.
  std::function<void(engine::MessageList&)> whileRunning;
  // The support log, which takes every box (none: no log).
  engine::BoxRecorder* log = nullptr;
};

class RunHarness final : public engine::RunView {
 public:
  // `folder` is the launcher's folder (the client being updated); it is created.
  RunHarness(std::filesystem::path folder, std::string baseUrl);

  // Runs one update to its end. Returns whether it succeeded (message 6 or 7).
  bool Run(const RunOptions& options = {});

  void ApplyFields(const engine::RunState& applied) override;
  const engine::RunState& Applied() const override { return state; }
  // Each problem is kept, and shown as the window's box would be (in `dialogs`).
  void ShowProblem(const engine::RunProblem& problem) override;
  void RecordProblem(const engine::RunProblem& problem) override;
  bool BoxesWait() const override { return dialogs.WaitsForThePlayer(); }

  // Every problem the runs told of, held back ones too, in order.
  std::vector<engine::RunProblem> problems;

  // The state the runs applied last, and every state they applied, in order.
  engine::RunState state;
  std::vector<engine::RunState> states;
  // The status line's text as it stands, and each text it took in turn (in the language the
  // run's message list had as each state was applied).
  std::u16string StatusCaption() const {
    return statusHistory_.empty() ? u"" : statusHistory_.back();
  }
  const std::vector<std::u16string>& StatusHistory() const { return statusHistory_; }
  // Whether the buttons could be pressed: as the first state had it, then at each change.
  std::vector<bool> ButtonsHistory() const;

  RecordingDialogs dialogs;
  std::vector<std::filesystem::path> restarts;  // what the run asked to start in its place
  engine::RunOutcome outcome = engine::RunOutcome::Running;  // how the last run ended
  // From the stop request of stopWhen to the end of the run's thread; zero without a stop.
  std::chrono::steady_clock::duration stopTook{};

  const std::filesystem::path& Folder() const { return folder_; }
  const std::string& BaseUrl() const { return baseUrl_; }
  // Captions of the boxes shown so far, for messages.
  std::vector<std::string> BoxCaptions() const;
  std::string BoxesText() const;

 private:
  std::filesystem::path folder_;
  std::string baseUrl_;
  engine::LauncherConfiguration configuration_;
  const engine::MessageList* messages_ = nullptr;  // while a run goes on
  engine::Dialogs* shown_ = nullptr;               // while a run goes on: `dialogs`, logged
  std::vector<std::u16string> statusHistory_;
};

}  // namespace testing_support
