#pragma once
// Both launcher windows on Qt's offscreen platform, with the launcher's own resources and
// settings that point at a real update server (php -S with a published client).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <utility>

#include "Publish.h"
#include "engine/formats/Branding.h"
#include "engine/formats/Settings.h"
#include "engine/formats/SettingsRecord.h"
#include "engine/formats/Text.h"
#include "engine/run/LauncherConfiguration.h"
#include "support/PhpServer.h"
#include "support/RecordingDialogs.h"
#include "support/TempDir.h"
#include "window/MainWnd.h"
#include "window/QtUiThread.h"

namespace window_tests {

namespace fs = std::filesystem;

class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir / "client/data");
    testing_support::WriteFile(dir / "client/data/a.dat", "alpha");
    testing_support::WriteFile(dir / "client/data/b.dat", "bravo");
    publish::PublishOptions options;
    options.clientDir = dir / "client";
    options.outDir = dir / "out";
    publish::Publish(options);
    server = std::make_unique<testing_support::PhpServer>(dir / "out");
    fs::create_directories(folder);
    previous = fs::current_path();  // the start button enters the game's folder

    resources = platform::ResourceBundle::ReadFromFile(LAUNCHER_EXE);
    SetBaseUrl(server->BaseUrl());

    configuration.resources = &resources;
    configuration.executable = folder / "launcher";
    configuration.folder = folder;
    environment.configuration = &configuration;
    environment.dialogs = &dialogs;
    environment.ui = &ui;
    environment.desktop = dir / "Desktop";
    environment.iconFolder = dir / "icons";
    fs::create_directories(environment.desktop);
    environment.links.website = QUrl("https://example.org/home");
    environment.links.facebook = QUrl("https://www.facebook.com/orvane");
    environment.links.youtube = QUrl("https://www.youtube.com/@orvane");
    environment.links.discord = QUrl("mailto:team@example.org");
    environment.openUrl = [this](const QUrl& url) { opened.push_back(url); };
    environment.startProgram = [this](const fs::path& program, const fs::path& in) {
      started.emplace_back(program, in);
      return window::StartResult{true, {}};
    };
    environment.configureRun = [this](engine::TDownloaderThread& run) {
      run.SetSelfExecutable(folder / "launcher");
      run.SetRestart([](const fs::path&) { return true; });
    };
  }

  void TearDown() override {
    DeleteWindows();
    fs::current_path(previous);
  }

  // The settings the windows will read, with this update server.
  void SetBaseUrl(const std::string& baseUrl) {
    engine::SettingsRecord record;
    record.baseUrl = engine::Utf8ToUtf16(baseUrl);
    record.gamePath = u"bin\\game";
    record.shortcutName = u"Orvane Quillmoor";
    record.noShortcut = u"0";
    record.backup = u"0";
    resources.Put(
        platform::ResourceKey::Id(platform::ResourceType::RcData, engine::kSettingsResourceId),
        engine::EncodeSettingsRecord(record));
    // What main takes from them.
    configuration.AppSettings = engine::LoadSettings(resources, folder).Value();
    configuration.productName =
        engine::ProductName(resources, configuration.AppSettings.shortcutName);
  }

  // Both windows, created as the program does.
  void CreateWindows() {
    background = new window::TMainForm(environment, nullptr);
    background->FormCreate();
    foreground = new window::TMainForm(environment, background);
    foreground->FormCreate();
  }

  // Both windows go (the background takes the foreground with it).
  void DeleteWindows() {
    delete std::exchange(background, nullptr);
    foreground = nullptr;
  }

  // Lets the user-interface thread serve the current run until it has ended.
  void WaitForRun() {
    ui.ProcessUntil(
        [this] { return foreground->updater == nullptr || foreground->updater->Finished(); });
    QCoreApplication::processEvents();
  }

  window::TMainForm& Fg() { return *foreground; }

  testing_support::TempDir dir;
  fs::path folder = dir / "game";
  fs::path previous;
  std::unique_ptr<testing_support::PhpServer> server;
  platform::ResourceBundle resources;
  engine::LauncherConfiguration configuration;
  window::QtUiThread ui{QCoreApplication::instance()};
  window::WindowEnvironment environment;
  testing_support::RecordingDialogs dialogs;
  // The two windows (MainForm and MainFormFG), once made.
  window::TMainForm* background = nullptr;
  window::TMainForm* foreground = nullptr;
  std::vector<QUrl> opened;
  std::vector<std::pair<fs::path, fs::path>> started;
};

}  // namespace window_tests
