// Stop means stop: closing the window (or Ctrl-C) ends a run within a second, whatever it is
// doing, and leaves no temporary file behind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "engine/formats/Messages.h"
#include "engine/run/DownloaderThread.h"
#include "support/Bzip2.h"
#include "support/FaultyServer.h"
#include "support/RunHarness.h"
#include "support/ServedClient.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::Bzip2;
using testing_support::FaultyServer;
using testing_support::HasTemporaries;
using testing_support::Publish;
using testing_support::RunHarness;
using testing_support::RunOptions;

class StopRunTest : public ::testing::Test {
 protected:
  // Runs until `stopWhen` holds, then stops the run as closing the window does.
  void RunAndStop(const std::function<bool()>& stopWhen, RunOptions options = {}) {
    options.stopWhen = stopWhen;
    EXPECT_FALSE(harness.Run(options));
    EXPECT_EQ(harness.outcome, engine::RunOutcome::Stopped);
    EXPECT_GT(harness.stopTook.count(), 0) << "the run ended before it was stopped";
    EXPECT_LT(harness.stopTook, 1s);
    EXPECT_FALSE(HasTemporaries(folder));
    // A stop is the player's own doing: nothing to report.
    EXPECT_EQ(harness.BoxesText(), "");
  }

  testing_support::TempDir dir;
  fs::path folder = dir / "game";
  FaultyServer server;
  RunHarness harness{folder, server.BaseUrl()};
};

TEST_F(StopRunTest, WhileTheServerIsSilent) {
  Publish(server, {{"a.dat", "alpha"}});
  server.SetHandler([&](const httplib::Request&, httplib::Response&) { server.Hold(); });
  RunAndStop([&] { return !server.Requests().empty(); });
}

TEST_F(StopRunTest, WhileABatchIsHalfReceived) {
  Publish(server, {{"a.dat", "alpha"}, {"b.dat", testing_support::RandomBytes(100000, 4)}});
  server.SetHandler([&](const httplib::Request& request, httplib::Response& response) {
    if (request.method == "POST") {
      const std::string body = server.Get("a.dat.bz2") + server.Get("b.dat.bz2");
      server.Trickle(response, body, 10000, 20ms);  // slow enough to be stopped half-way
      return;
    }
    server.AnswerNormally(request, response);
  });
  RunAndStop([&] {
    return harness.state.status.shown == -engine::kMsgDownloading &&
           harness.state.status.argument == u"b.dat";
  });
  EXPECT_FALSE(fs::exists(folder / "b.dat"));
}

TEST_F(StopRunTest, WhileDecodingAHugeStream) {
  Publish(server, {{"a.dat", "alpha"}});
  const std::string stream = testing_support::ReadFile(FIXTURES_DIR "/zeros-1GiB.bz2");
  server.Put("files.xml", "<files><header timestamp='1'/><file path='zeros' hash='" +
                              std::string(32, '0') + "' size='" + std::to_string(stream.size()) +
                              "'/></files>");
  server.Put("zeros.bz2", stream);
  RunAndStop([&] { return HasTemporaries(folder); });
}

TEST_F(StopRunTest, WhileHashingAFileOfGigabytes) {
  // A sparse file reads quickly but still takes seconds to hash.
  fs::create_directories(folder);
  const int fd = ::open((folder / "huge.pak").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, 16ll << 30), 0);
  ::close(fd);
  server.Put("files.xml", "<files><header timestamp='1'/><file path='huge.pak' hash='" +
                              std::string(32, '0') + "' size='1'/></files>");
  RunOptions options;
  options.fullCheck = true;
  std::chrono::steady_clock::time_point checking{};
  RunAndStop(
      [&] {
        if (harness.state.status.tag != engine::kMsgCheckingFiles) {
          return false;
        }
        const auto now = std::chrono::steady_clock::now();
        if (checking == std::chrono::steady_clock::time_point{}) {
          checking = now;
        }
        return now - checking > 300ms;
      },
      options);
}

}  // namespace
