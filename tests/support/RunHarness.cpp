/*
 * Plays update runs in the test's process. Run turns the options into a settings resource, loads
 * it back the way settings are read, then starts a downloader thread and turns an event loop on
 * the calling thread until that thread has finished. The run reports through ApplyFields,
 * ShowProblem and RecordProblem, which append to the public records; these are not emptied between
 * runs, so several runs add up. messages_ and shown_ point at locals of Run and are null outside
 * it, so the two problem callbacks need a run in progress.
 */
#include "support/RunHarness.h"

#include "engine/formats/Branding.h"
#include "engine/formats/Settings.h"
#include "engine/formats/SettingsRecord.h"
#include "engine/formats/Text.h"
#include "engine/run/DownloaderThread.h"
#include "engine/run/EventLoopUiThread.h"
#include "engine/run/LauncherConfiguration.h"
#include "engine/run/ProblemText.h"
#include "engine/run/RunStateText.h"

namespace testing_support {

RunHarness::RunHarness(std::filesystem::path folder, std::string baseUrl)
    : folder_(std::move(folder)), baseUrl_(std::move(baseUrl)) {
  std::filesystem::create_directories(folder_);
}

bool RunHarness::Run(const RunOptions& options) {
  engine::SettingsRecord record;
  record.baseUrl = engine::Utf8ToUtf16(baseUrl_);
  record.gamePath = options.gamePath;
  record.noShortcut = u"1";
  record.backup = options.backup ? u"1" : u"0";
  platform::ResourceBundle resources;
  resources.Put(
      platform::ResourceKey::Id(platform::ResourceType::RcData, engine::kSettingsResourceId),
      engine::EncodeSettingsRecord(record));
  auto settings = engine::LoadSettings(resources, folder_);
  if (!settings) {
    throw std::runtime_error("LoadSettings failed for " + folder_.string());
  }
  configuration_.AppSettings = std::move(settings.Value());
  configuration_.folder = folder_;
  configuration_.resources = &resources;
  configuration_.startedBySelfReplacement = options.startedBySelfReplacement;
  configuration_.limits = options.limits;
  configuration_.trustedKeys = options.trustedKeys;
  configuration_.trustedKeysFault = options.trustedKeysFault;
  engine::MessageList messages;
  engine::LoadMessages(messages, engine::StringTable(), options.language);
  engine::LoggedDialogs logged(dialogs, options.log);

  messages_ = &messages;
  shown_ = &logged;
  {
    // The thread refers to ui and is declared after it, so it is destroyed first. Both are gone
    // before messages_ and shown_ are cleared below.
    engine::EventLoopUiThread ui;
    // A full check switches the backup off: with fullCheck and backup both true, the run gets
    // backup = false.
    const engine::DownloadSettings run =
        engine::RunSettings(configuration_,
                            {.fullCheck = options.fullCheck,
                             .backup = !options.fullCheck && configuration_.AppSettings.backup},
                            *this, messages);
    // Created suspended so that the launcher's path and the restart callback are in place before
    // the run can need them.
    engine::TDownloaderThread thread(engine::ThreadStart::Suspended,
                                     &configuration_.AppSettings.savedTimestamp, run, ui);
    thread.SetSelfExecutable(options.selfExecutable.value_or(folder_ / "launcher"));
    // The path is recorded even when restartSucceeds is false, so a test can see a failed attempt
    // too.
    thread.SetRestart([this, &options](const std::filesystem::path& path) {
      restarts.push_back(path);
      return options.restartSucceeds;
    });
    thread.Start();
    std::optional<std::chrono::steady_clock::time_point> stopAsked;
    // The end is tested first, so neither callback is called once the run is seen to be over.
    // whileRunning comes before stopWhen, which can thus react to what it did in the same pass;
    // stopAsked keeps Terminate to a single call.
    ui.ProcessUntil([&] {
      if (thread.Finished()) {
        return true;
      }
      if (options.whileRunning) {
        options.whileRunning(messages);
      }
      if (options.stopWhen && !stopAsked && options.stopWhen()) {
        stopAsked = std::chrono::steady_clock::now();
        thread.Terminate();
      }
      return false;
    });
    // The outcome and the stop time are taken only after the thread has ended, so stopTook
    // includes the thread's own winding down.
    thread.WaitFor();
    stopTook = stopAsked ? std::chrono::steady_clock::now() - *stopAsked
                         : std::chrono::steady_clock::duration{};
    outcome = thread.Outcome();
  }
  messages_ = nullptr;
  shown_ = nullptr;
  // The resources are a local of Run, while configuration_ outlives it; the pointer must not be
  // left behind.
  configuration_.resources = nullptr;
  return outcome == engine::RunOutcome::Succeeded;
}

void RunHarness::ApplyFields(const engine::RunState& applied) {
  const engine::StatusLine before = state.status;
  state = applied;
  states.push_back(applied);
  // The very first state is recorded even if it equals the default one. After that a text is added
  // only when the message or its argument changes, so a language switch alone adds nothing.
  if (messages_ != nullptr && (states.size() == 1 || applied.status.shown != before.shown ||
                               applied.status.argument != before.argument)) {
    statusHistory_.push_back(engine::StatusText(*messages_, applied.status));
  }
}

void RunHarness::ShowProblem(const engine::RunProblem& problem) {
  problems.push_back(problem);
  // The engine:: prefix is needed: inside this member the bare name would find the member itself,
  // not the free function.
  engine::ShowProblem(*shown_, problem, *messages_, std::u16string(engine::kDefaultProductName));
}

void RunHarness::RecordProblem(const engine::RunProblem& problem) {
  problems.push_back(problem);
  engine::RecordProblem(*shown_, problem, *messages_, std::u16string(engine::kDefaultProductName));
}

std::vector<bool> RunHarness::ButtonsHistory() const {
  std::vector<bool> history;
  // States with true, true, false, false, true give true, false, true.
  for (const auto& applied : states) {
    if (history.empty() || applied.buttonsEnabled != history.back()) {
      history.push_back(applied.buttonsEnabled);
    }
  }
  return history;
}

std::vector<std::string> RunHarness::BoxCaptions() const {
  std::vector<std::string> captions;
  for (const auto& box : dialogs.Boxes()) {
    captions.push_back(engine::Utf16ToUtf8(box.caption));
  }
  return captions;
}

std::string RunHarness::BoxesText() const {
  std::string text;
  for (const auto& box : dialogs.Boxes()) {
    text += engine::Utf16ToUtf8(box.caption) + ": " + engine::Utf16ToUtf8(box.text) + "\n";
  }
  return text;
}

}  // namespace testing_support
