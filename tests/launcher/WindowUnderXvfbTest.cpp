// The launcher's real window on a virtual X display: it appears, carries out the update and
// closes when asked to.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "Publish.h"
#include "skin/Png.h"
#include "support/PhpServer.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::WriteFile;

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  std::vector<char*> args;
  for (const auto& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);
  // The given variables replace inherited ones; QT_QPA_PLATFORM goes: a real display is meant.
  auto replaced = [&](const std::string& variable) {
    const std::string name = variable.substr(0, variable.find('=') + 1);
    if (name == "QT_QPA_PLATFORM=") {
      return true;
    }
    for (const auto& given : environment) {
      if (given.rfind(name, 0) == 0) {
        return true;
      }
    }
    return false;
  };
  std::vector<std::string> variables;
  for (char** e = environ; *e != nullptr; ++e) {
    if (!replaced(*e)) {
      variables.push_back(*e);
    }
  }
  variables.insert(variables.end(), environment.begin(), environment.end());
  std::vector<char*> envp;
  for (auto& v : variables) {
    envp.push_back(v.data());
  }
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class VirtualDisplay {
 public:
  VirtualDisplay() {
    for (number_ = 80; number_ < 200; ++number_) {
      if (!fs::exists("/tmp/.X" + std::to_string(number_) + "-lock")) {
        break;
      }
    }
    pid_ = Spawn({"Xvfb", Name(), "-screen", "0", "1000x700x24", "-nolisten", "tcp"}, {});
    const fs::path socket = "/tmp/.X11-unix/X" + std::to_string(number_);
    for (int i = 0; i < 100 && pid_ > 0 && !fs::exists(socket); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ready_ = pid_ > 0 && fs::exists(socket);
  }
  ~VirtualDisplay() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      Wait(pid_);
    }
  }
  bool Ready() const { return ready_; }
  std::string Name() const { return ":" + std::to_string(number_); }

 private:
  int number_ = 80;
  pid_t pid_ = -1;
  bool ready_ = false;
};

TEST(WindowUnderXvfb, ShowsTheSkinAndUpdates) {
  VirtualDisplay display;
  if (!display.Ready()) {
    GTEST_SKIP() << "Xvfb is not available";
  }
  testing_support::TempDir dir;
  fs::create_directories(dir / "client/data");
  WriteFile(dir / "client/data/a.dat", "alpha");
  publish::PublishOptions options;
  options.clientDir = dir / "client";
  options.outDir = dir / "out";
  publish::Publish(options);
  testing_support::PhpServer server(dir / "out");
  fs::create_directories(dir / "game");
  const fs::path launcher = dir / "game/launcher";
  fs::copy_file(LAUNCHER_EXE, launcher);
  ASSERT_EQ(RunProcess({SKINWRIGHT_EXE, "settings", "set", launcher.string(), "--base-url",
                        server.BaseUrl(), "--game-path", "bin\\game", "--no-shortcut", "1"})
                .exitCode,
            0);
  // Under a real display the toolkit loads and unloads drivers whose allocations the leak
  // checker cannot name; the launcher's own leaks are checked by the in-process tests.
  const std::vector<std::string> environment = {
      "DISPLAY=" + display.Name(), "HOME=" + dir.Path().string(), "ASAN_OPTIONS=detect_leaks=0"};

  // The window appears: the panel's dark face where the window stands, nothing around it.
  const pid_t shown = Spawn({launcher.string()}, environment);
  const fs::path shot = dir / "shot.png";
  bool appeared = false;
  for (int i = 0; i < 100 && !appeared; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (Wait(Spawn({SCREENGRAB_EXE, shot.string()}, environment)) != 0) {
      continue;
    }
    const std::string bytes = ReadFile(shot);
    const auto image = skin::DecodePng(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "shot");
    auto pixel = [&](int x, int y) {
      return &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
    };
    // The window is centred: (100,50) is its corner; (500,350) lies on the panel.
    const std::uint8_t* centre = pixel(500, 350);
    const std::uint8_t* outside = pixel(20, 20);
    appeared =
        (centre[0] | centre[1] | centre[2]) != 0 && (outside[0] | outside[1] | outside[2]) == 0;
  }
  ::kill(shown, SIGTERM);
  Wait(shown);
  EXPECT_TRUE(appeared);

  // The window carries out the update and, asked to, closes with the outcome.
  const pid_t run = Spawn({launcher.string(), "--quit-after-update"}, environment);
  EXPECT_EQ(Wait(run), 0);
  EXPECT_EQ(ReadFile(dir / "game/data/a.dat"), "alpha");
}

}  // namespace
