// The launcher executable as players and operators meet it: configured with skinwright, run in
// the terminal against php -S, replacing itself.

#include <gtest/gtest.h>

#include "Publish.h"
#include "support/Bzip2.h"
#include "support/PhpServer.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::WriteFile;

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir / "game");
    fs::copy_file(LAUNCHER_EXE, launcher);
  }
  void Configure(const fs::path& exe, const std::string& baseUrl) {
    const auto result = RunProcess({SKINWRIGHT_EXE, "settings", "set", exe.string(), "--base-url",
                                    baseUrl, "--game-path", "bin\\game"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
  }

  testing_support::TempDir dir;
  fs::path launcher = dir / "game/launcher";
};

TEST_F(LauncherTest, CommandLine) {
  const auto help = RunProcess({launcher.string(), "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--headless"), std::string::npos);
  EXPECT_NE(help.out.find("--full-check"), std::string::npos);
  const auto version = RunProcess({launcher.string(), "--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_NE(version.out.find("launcher "), std::string::npos);
  EXPECT_EQ(RunProcess({launcher.string(), "--colour"}).exitCode, 2);
}

TEST_F(LauncherTest, RefusesToRunWithoutUsableSettings) {
  const auto unconfigured = RunProcess({launcher.string(), "--headless"});
  EXPECT_EQ(unconfigured.exitCode, 1);
  EXPECT_EQ(unconfigured.err, "Error: No settings. Please use Skinwright.exe\n");

  testing_support::PhpServer server(dir / "game");
  Configure(launcher, server.BaseUrl() + "updates");  // no trailing "/"
  const auto noSlash = RunProcess({launcher.string(), "--headless"});
  EXPECT_EQ(noSlash.exitCode, 1);
  EXPECT_EQ(noSlash.err, "Error: Address is not ending with \"/\"! (Did you use Skinwright?)\n");
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(LauncherTest, UpdatesItsOwnFolderFromAnywhereAndReportsTheOutcome) {
  fs::create_directories(dir / "client/data");
  WriteFile(dir / "client/data/a.dat", "alpha");
  publish::PublishOptions options;
  options.clientDir = dir / "client";
  options.outDir = dir / "out";
  publish::Publish(options);
  testing_support::PhpServer server(dir / "out");
  Configure(launcher, server.BaseUrl());

  // Started from another folder, without --headless: it says it runs in the terminal.
  const auto first = RunProcess({launcher.string()});
  EXPECT_EQ(first.exitCode, 0) << first.err;
  EXPECT_NE(first.err.find("updating in the terminal"), std::string::npos);
  EXPECT_NE(first.out.find("Downloading updates list\n"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("You may start the game\n"), std::string::npos) << first.out;
  EXPECT_EQ(ReadFile(dir / "game/data/a.dat"), "alpha");
  EXPECT_TRUE(fs::exists(dir / "game/bin/data.dat"));

  const auto again = RunProcess({launcher.string(), "--headless", "--full-check"});
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_NE(again.out.find("All files are up to date\n"), std::string::npos) << again.out;

  fs::remove_all(dir / "out");  // the server has nothing to offer any more
  const auto failed = RunProcess({launcher.string(), "--headless"});
  EXPECT_EQ(failed.exitCode, 1);
}

TEST_F(LauncherTest, ReplacesItselfAndFinishesTheUpdateAsTheNewLauncher) {
  fs::create_directories(dir / "out");
  testing_support::PhpServer server(dir / "out");
  Configure(launcher, server.BaseUrl());

  // The published launcher: the same program and settings with one more resource.
  fs::create_directories(dir / "client/data");
  WriteFile(dir / "client/data/a.dat", "alpha");
  fs::copy_file(launcher, dir / "client/launcher");
  WriteFile(dir / "blob", "version 2");
  ASSERT_EQ(RunProcess({SKINWRIGHT_EXE, "resource", "put", (dir / "client/launcher").string(),
                        "rcdata", "999", (dir / "blob").string()})
                .exitCode,
            0);
  publish::PublishOptions options;
  options.clientDir = dir / "client";
  options.outDir = dir / "out";
  options.self = "launcher";
  publish::Publish(options);

  const auto result = RunProcess({launcher.string(), "--headless"});
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  const std::string newLauncher = ReadFile(dir / "client/launcher");
  EXPECT_EQ(ReadFile(launcher), newLauncher);
  EXPECT_EQ(ReadFile(dir / "game/data/a.dat"), "alpha");
  EXPECT_FALSE(fs::exists(dir / "game/launcher.new"));
  EXPECT_FALSE(fs::exists(dir / "game/update.bat"));
  EXPECT_FALSE(fs::exists(dir / "game/launcher.new.part"));
  const auto requests = server.Requests();
  ASSERT_GE(requests.size(), 3u);
  EXPECT_EQ(requests[0], "GET /files.xml");
  EXPECT_EQ(requests[1], "GET /launcher.bz2");
  EXPECT_EQ(requests[2], "GET /files.xml");  // the new launcher's own run
}

}  // namespace
