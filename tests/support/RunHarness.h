#pragma once
// Runs one real update run in-process: recording controls stand in for the window, the test's
// own thread is the user-interface thread, and the launcher's folder is a test folder.

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/formats/Controls.h"
#include "engine/formats/Messages.h"
#include "engine/run/DownloadSettings.h"
#include "engine/run/DownloaderThread.h"
#include "support/RecordingDialogs.h"

namespace testing_support {

class RecordingLabel final : public engine::Label {
 public:
  std::u16string Caption() const override { return caption; }
  void SetCaption(const std::u16string& text) override {
    caption = text;
    history.push_back(text);
  }
  bool Visible() const override { return visible; }
  void SetVisible(bool value) override { visible = value; }
  std::int32_t Tag() const override { return tag; }
  void SetTag(std::int32_t value) override { tag = value; }
  void SetFontName(const std::u16string&) override {}

  std::u16string caption;
  std::vector<std::u16string> history;
  bool visible = true;
  std::int32_t tag = 1;
};

class RecordingBar final : public engine::ProgressBar {
 public:
  std::int64_t Max() const override { return max; }
  void SetMax(std::int64_t value) override { max = value; }
  std::int64_t Position() const override { return position; }
  void SetPosition(std::int64_t value) override { position = value; }

  std::int64_t max = 100;
  std::int64_t position = 0;
};

class RecordingButton final : public engine::Button {
 public:
  bool Enabled() const override { return enabled; }
  void SetEnabled(bool value) override {
    enabled = value;
    history.push_back(value);
  }

  bool enabled = false;
  std::vector<bool> history;
};

class RecordingTaskbar final : public engine::Taskbar {
 public:
  void SetProgressState(State state) override {
    calls.push_back(state == State::Normal ? "normal" : "none");
  }
  void SetProgressValue(std::int64_t completed, std::int64_t total) override {
    calls.push_back(std::to_string(completed) + "/" + std::to_string(total));
  }
  std::vector<std::string> calls;
};

struct RunOptions {
  bool fullCheck = false;
  bool backup = false;
  std::u16string gamePath = u"bin\\game";
  engine::Taskbar* taskbar = nullptr;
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
};

class RunHarness {
 public:
  // `folder` is the launcher's folder (the client being updated); it is created.
  RunHarness(std::filesystem::path folder, std::string baseUrl);

  // Runs one update to its end. Returns whether it succeeded (message 6 or 7).
  bool Run(const RunOptions& options = {});

  RecordingLabel status, download, speed;
  RecordingBar fileBar, totalBar;
  RecordingButton startButton, fullCheckButton;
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
};

}  // namespace testing_support
