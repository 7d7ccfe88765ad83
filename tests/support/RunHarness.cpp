#include "support/RunHarness.h"

#include "engine/DownloaderThread.h"
#include "engine/EventLoopUiThread.h"
#include "engine/Settings.h"
#include "engine/SettingsRecord.h"
#include "engine/Text.h"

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
  if (!engine::LoadSettings(resources, folder_)) {
    throw std::runtime_error("LoadSettings failed for " + folder_.string());
  }
  engine::MessageList messages;
  engine::LoadMessages(messages, engine::StringTable(), options.language);

  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder_);
  {
    engine::EventLoopUiThread ui;
    engine::Taskbar* taskbar = options.taskbar;
    const engine::DownloadSettings settings(
        engine::AppSettings.baseUrl, engine::AppSettings.gamePath,
        options.fullCheck ? false : engine::AppSettings.backup, options.fullCheck, &status,
        &download, &speed, &fileBar, &totalBar, &startButton, &fullCheckButton, &messages, false,
        false);
    engine::TDownloaderThread run(true, &engine::AppSettings.savedTimestamp, &taskbar, settings,
                                  ui);
    run.SetSelfExecutable(options.selfExecutable.value_or(folder_ / "launcher"));
    run.SetRestart([this, &options](const std::filesystem::path& path) {
      restarts.push_back(path);
      return options.restartSucceeds;
    });
    run.Start();
    ui.ProcessUntil([&] { return run.Finished(); });
    completed = run.Completed();
  }
  std::filesystem::current_path(previous);
  return completed && (status.tag == engine::kMsgMayStart || status.tag == engine::kMsgUpToDate);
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
