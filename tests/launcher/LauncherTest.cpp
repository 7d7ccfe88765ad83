// The launcher executable as players and operators meet it: configured with skinwright, run in
// the terminal against php -S, replacing itself.

#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "Publish.h"
#include "engine/formats/SettingsRecord.h"
#include "engine/formats/Text.h"
#include "support/Bzip2.h"
#include "support/FaultyServer.h"
#include "support/PhpServer.h"
#include "support/RunProcess.h"
#include "support/ServedClient.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::ChildProcess;
using testing_support::FaultyServer;
using testing_support::HasTemporaries;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::WriteFile;

// Waits (up to ten seconds) until `done` holds.
bool WaitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir / "game");
    fs::copy_file(LAUNCHER_EXE, launcher);
    // The launchers started here keep their support log in the test's folder.
    ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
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
  EXPECT_TRUE(unconfigured.err.starts_with("Error: No settings. Please use Skinwright.exe\n  "))
      << unconfigured.err;

  // A record that skinwright would refuse to write: the address lacks its trailing "/".
  testing_support::PhpServer server(dir / "game");
  engine::SettingsRecord record;
  record.baseUrl = engine::Utf8ToUtf16(server.BaseUrl() + "updates");
  record.gamePath = u"bin\\game";
  const auto bytes = engine::EncodeSettingsRecord(record);
  WriteFile(dir / "record", std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(RunProcess({SKINWRIGHT_EXE, "resource", "put", launcher.string(), "rcdata",
                        std::to_string(engine::kSettingsResourceId), (dir / "record").string()})
                .exitCode,
            0);
  const auto noSlash = RunProcess({launcher.string(), "--headless"});
  EXPECT_EQ(noSlash.exitCode, 1);
  EXPECT_EQ(noSlash.err, "Error: Address is not ending with \"/\"! (Did you use Skinwright?)\n");
  EXPECT_TRUE(server.Requests().empty());
}

// The box of a launcher without settings keeps its words, and its details (the lines after it in
// a terminal) give the operator the skinwright command that configures this very launcher,
// quoted for the shell whatever its folder is called.
TEST_F(LauncherTest, ALauncherWithoutSettingsGivesTheCommandThatConfiguresIt) {
  fs::create_directories(dir / "Bob's game $HOME");
  const fs::path odd = dir / "Bob's game $HOME/launcher";
  fs::copy_file(launcher, odd);
  const auto unconfigured = RunProcess({odd.string(), "--headless"});
  EXPECT_EQ(unconfigured.exitCode, 1);
  const std::string box = "Error: No settings. Please use Skinwright.exe\n";
  ASSERT_TRUE(unconfigured.err.starts_with(box)) << unconfigured.err;
  std::istringstream details(unconfigured.err.substr(box.size()));
  std::string command;
  for (std::string line; std::getline(details, line) && command.empty();) {
    if (line.starts_with("  skinwright settings set ")) {
      command = line.substr(2);
    }
  }
  ASSERT_FALSE(command.empty()) << unconfigured.err;

  // Run as given, with the operator's own address in place of the example's.
  fs::create_directories(dir / "client/data");
  WriteFile(dir / "client/data/a.dat", "alpha");
  publish::PublishOptions options;
  options.clientDir = dir / "client";
  options.outDir = dir / "out";
  publish::Publish(options);
  testing_support::PhpServer server(dir / "out");
  const std::string example = "https://updates.example.org/game/";
  ASSERT_NE(command.find(example), std::string::npos) << command;
  command.replace(command.find(example), example.size(), server.BaseUrl());
  command.replace(0, std::string("skinwright").size(), SKINWRIGHT_EXE);
  const auto configured = RunProcess({"sh", "-c", command});
  ASSERT_EQ(configured.exitCode, 0) << command << "\n" << configured.err;
  const auto updated = RunProcess({odd.string(), "--headless"});
  EXPECT_EQ(updated.exitCode, 0) << updated.err;
  EXPECT_EQ(ReadFile(dir / "Bob's game $HOME/data/a.dat"), "alpha");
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

// A server that never answers the list (`holdList`), or that answers it at once and sends the
// batch of a.dat and b.dat (300 kB) in pieces of `piece` bytes, one every 20 ms.
void ServeSlowly(FaultyServer& server, bool holdList, std::size_t piece) {
  testing_support::Publish(
      server, {{"a.dat", "alpha"}, {"b.dat", testing_support::RandomBytes(300000, 5)}});
  server.SetHandler(
      [&server, holdList, piece](const httplib::Request& request, httplib::Response& response) {
        if (holdList) {
          server.Hold();
        } else if (request.method == "POST") {
          server.Trickle(response, server.Get("a.dat.bz2") + server.Get("b.dat.bz2"), piece, 20ms);
        } else {
          server.AnswerNormally(request, response);
        }
      });
}

// Ctrl-C or SIGTERM in the terminal stops the run as closing the window does: the process is
// gone within a second, with exit code 1, and leaves no temporary file.
TEST_F(LauncherTest, ASignalStopsTheRunWithinASecond) {
  const struct {
    const char* what;
    bool holdList;  // else: a batch arrives slowly
  } cases[] = {{"silent server", true}, {"batch half received", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const int signal : {SIGTERM, SIGINT}) {
      FaultyServer server;
      ServeSlowly(server, c.holdList, 4000);
      Configure(launcher, server.BaseUrl());
      ChildProcess child({launcher.string(), "--headless"});
      ASSERT_TRUE(WaitUntil(
          [&] { return c.holdList ? !server.Requests().empty() : HasTemporaries(dir / "game"); }));
      const auto asked = std::chrono::steady_clock::now();
      child.Signal(signal);
      const auto result = child.Wait(5s);
      EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
      EXPECT_EQ(result.exitCode, 1) << result.err;
      EXPECT_NE(result.err.find("Stopped."), std::string::npos) << result.err;
      EXPECT_FALSE(HasTemporaries(dir / "game"));
    }
  }
}

// A script that stops reading (`launcher --progress=json | head -n 1`) closes the pipe: the
// launcher is not killed by SIGPIPE half-way but stops as after Ctrl-C, with exit code 1 and no
// temporary left, whether the list is still awaited (a phase under way says so every second)
// or files are arriving.
TEST_F(LauncherTest, AReaderThatGoesAwayStopsTheRun) {
  const struct {
    const char* what;
    const char* progress;
    bool holdList;  // else: a batch arrives slowly
  } cases[] = {
      {"json, silent server", "json", true},
      {"json, batch half received", "json", false},
      {"lines, batch half received", "lines", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FaultyServer server;
    // Slow enough that the launcher still writes after the reader went.
    ServeSlowly(server, c.holdList, 1000);
    Configure(launcher, server.BaseUrl());
    const std::string read = c.holdList ? "head -n 1" : "grep -m 1 Downloading";
    const auto result = RunProcess(
        {"bash", "-c", "\"$0\" --progress=$1 | " + read + " >/dev/null; exit ${PIPESTATUS[0]}",
         launcher.string(), c.progress});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find("Stopped."), std::string::npos) << result.err;
    EXPECT_FALSE(HasTemporaries(dir / "game"));
  }
}

TEST_F(LauncherTest, ASecondLauncherInTheSameFolderSaysSoAndEnds) {
  FaultyServer server;
  server.SetHandler([&](const httplib::Request&, httplib::Response&) { server.Hold(); });
  Configure(launcher, server.BaseUrl());
  ChildProcess first({launcher.string(), "--headless"});
  ASSERT_TRUE(WaitUntil([&] { return !server.Requests().empty(); }));
  const auto second = RunProcess({launcher.string(), "--headless"});
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_EQ(second.err, "Error: Another launcher is already running in " + (dir / "game").string() +
                            ". Wait until it has finished, or close it, and start again.\n");
  EXPECT_EQ(server.Requests().size(), 1u);
  first.Signal(SIGTERM);
  EXPECT_EQ(first.Wait(5s).exitCode, 1);
}

// A link or a folder at the lock file's name would let a second launcher work unlocked beside
// the first (and remove its temporaries): the launcher refuses to start instead.
TEST_F(LauncherTest, ALockFileThatIsNotAFileStopsTheLauncher) {
  FaultyServer server;
  Configure(launcher, server.BaseUrl());
  const fs::path lockFile = dir / "game" / ".launcher.lock";
  for (const bool asLink : {true, false}) {
    SCOPED_TRACE(asLink ? "link" : "folder");
    fs::remove_all(lockFile);
    if (asLink) {
      fs::create_symlink(dir / "elsewhere", lockFile);
    } else {
      fs::create_directory(lockFile);
    }
    const auto result = RunProcess({launcher.string(), "--headless"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Error: The launcher cannot lock " + lockFile.string() +
                              ": a link or a folder stands there instead of a file. Remove it "
                              "and start again.\n");
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_FALSE(fs::exists(dir / "elsewhere"));
  }
}

// No list, however it is made, may cost the player more than 256 MB: the parser works within
// a memory budget. (Sanitizers multiply memory use; only a plain build can measure it.)
TEST_F(LauncherTest, AHostileListCostsBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "memory is measured without sanitizers";
#endif
  const std::size_t size = (64u << 20) - 64;  // the largest list the launcher takes
  const struct {
    const char* what;
    std::string unit;
  } cases[] = {
      {"empty elements", "<a/>"},
      {"attributes", " b=''"},
      {"nesting", "<a>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string list = "<r><h timestamp='1'/>" + std::string(c.unit == " b=''" ? "<a" : "");
    while (list.size() + c.unit.size() < size) {
      list += c.unit;
    }
    FaultyServer server;
    server.Put("files.xml", std::move(list));
    Configure(launcher, server.BaseUrl());
    const auto result = RunProcess({launcher.string(), "--headless"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("Error in XML file!"), std::string::npos) << result.err;
    EXPECT_LT(result.peakMemoryKb, 256'000'000 / 1024);
  }
}

// What the system call trace of a run says about durability: every file reaches the disk
// before its name does, and every folder that received a name before the run says so.
class DurabilityTrace {
 public:
  explicit DurabilityTrace(const fs::path& log) {
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
      lines_.push_back(line);
    }
  }

  // Where a line matching `pattern` first and last appears; npos when it does not.
  std::size_t First(const std::regex& pattern, std::size_t from = 0) const {
    for (std::size_t i = from; i < lines_.size(); ++i) {
      if (std::regex_search(lines_[i], pattern)) {
        return i;
      }
    }
    return std::string::npos;
  }

  // Checks every rename before line `until`: the renamed file's bytes were flushed after its
  // last write (an fsync of it, or a flush of the whole file system), and its folder after the
  // rename and before `until`. Returns how many renames it checked.
  int ExpectDurableBefore(std::size_t until) const {
    const std::regex rename(
        R"re(rename(?:at2?)?\((?:AT_FDCWD, )?"([^"]+)", (?:AT_FDCWD, )?"([^"]+)".*= 0)re");
    int checked = 0;
    for (std::size_t i = 0; i < until && i < lines_.size(); ++i) {
      // A rename split in two has its names on its start and its result on its end: it is read
      // whole, where it ended.
      const std::string line =
          lines_[i].find(" resumed>") != std::string::npos ? StartOf(i) + lines_[i] : lines_[i];
      std::smatch match;
      if (!std::regex_search(line, match, rename)) {
        continue;
      }
      const std::string from = match[1];
      const fs::path to = std::string(match[2]);
      ++checked;
      std::size_t lastWrite = 0;
      for (std::size_t j = 0; j < i; ++j) {
        if (lines_[j].find("write(") != std::string::npos &&
            lines_[j].find("<" + from + ">") != std::string::npos) {
          lastWrite = j;
        }
      }
      EXPECT_TRUE(FlushBetween(lastWrite, i, from)) << from << " renamed before it was flushed";
      EXPECT_TRUE(FlushBetween(i, until, to.parent_path().string()))
          << to.parent_path() << " not flushed after " << to;
    }
    return checked;
  }

  // An fsync of `path`, or a flush of a whole file system, that ended strictly between two
  // lines. A call that another thread's call interrupted in the trace is split in two: its
  // start ("<unfinished ...>", with the arguments) and, on a later line, its end ("<... syncfs
  // resumed>) = 0"); it counts where it ended. strace aligns results at column 40, so that short
  // end line carries spaces before its "= 0": "<... syncfs resumed>)             = 0".
  bool FlushBetween(std::size_t after, std::size_t before, const std::string& path) const {
    static const std::regex succeeded(R"(\) += 0$)");
    for (std::size_t j = after + 1; j < before && j < lines_.size(); ++j) {
      std::string line = lines_[j];
      if (!std::regex_search(line, succeeded)) {
        continue;
      }
      if (line.find(" resumed>") != std::string::npos) {
        line = StartOf(j) + line;
      }
      if (line.find("syncfs(") != std::string::npos ||
          (line.find("fsync(") != std::string::npos &&
           line.find("<" + path + ">") != std::string::npos)) {
        return true;
      }
    }
    return false;
  }

  // The start of the call that line `end` finishes: the last "<unfinished ...>" of its thread.
  std::string StartOf(std::size_t end) const {
    const std::string thread = lines_[end].substr(0, lines_[end].find(' '));
    for (std::size_t j = end; j-- > 0;) {
      if (lines_[j].starts_with(thread + " ") &&
          lines_[j].find("<unfinished ...>") != std::string::npos) {
        return lines_[j];
      }
    }
    return {};
  }

  std::size_t Size() const { return lines_.size(); }

 private:
  std::vector<std::string> lines_;
};

TEST_F(LauncherTest, FilesAreOnTheDiskBeforeTheirNamesAndBeforeSuccessIsSaid) {
  if (RunProcess({"strace", "-f", "-o", "/dev/null", "true"}).exitCode != 0) {
    GTEST_SKIP() << "strace cannot trace here";
  }
  fs::create_directories(dir / "client/data/sub");
  WriteFile(dir / "client/data/a.dat", "alpha");
  WriteFile(dir / "client/data/sub/b.dat", "bravo");
  WriteFile(dir / "client/c.dat", "charlie");
  publish::PublishOptions options;
  options.clientDir = dir / "client";
  options.outDir = dir / "out";
  publish::Publish(options);
  testing_support::PhpServer server(dir / "out");
  Configure(launcher, server.BaseUrl());
  const fs::path game = fs::canonical(dir / "game");
  const struct {
    const char* what;
    std::function<void()> before;
  } cases[] = {
      {"fresh install", [] {}},
      // The same timestamp: the repair writes no data.dat, and must still be durable.
      {"quick repair", [&] { fs::remove(game / "data/sub/b.dat"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.before();
    const fs::path log = dir / "trace.log";
    // LeakSanitizer cannot work under a tracer; the trace is about the disk, not leaks.
    const auto result = RunProcess({"env", "ASAN_OPTIONS=detect_leaks=0", "strace", "-f", "-qq",
                                    "-y", "-o", log.string(), "-e",
                                    "trace=fsync,fdatasync,syncfs,rename,renameat,renameat2,write",
                                    launcher.string(), "--headless"});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const DurabilityTrace trace(log);
    const std::size_t success = trace.First(std::regex("write\\(1<.*You may start the game"));
    ASSERT_NE(success, std::string::npos);
    EXPECT_GT(trace.ExpectDurableBefore(success), 0);
    EXPECT_EQ(ReadFile(game / "data/sub/b.dat"), "bravo");
    // data.dat, when written, comes after the files it vouches for and is durable itself.
    const std::size_t saved = trace.First(std::regex("rename.*data\\.dat\""));
    if (saved != std::string::npos) {
      EXPECT_GT(saved, success);
      trace.ExpectDurableBefore(trace.Size());
    }
  }
}

// A failure's technical reason follows its line on stderr, and goes with it into the support log
// in the user's state folder, for a player to send when asking for help.
TEST_F(LauncherTest, AFailureTellsItsReasonOnStderrAndInTheSupportLog) {
  const int port = testing_support::FreePort();
  Configure(launcher, "http://127.0.0.1:" + std::to_string(port) + "/");
  const auto result = RunProcess(
      {"env", "XDG_STATE_HOME=" + (dir / "state").string(), launcher.string(), "--headless"});
  EXPECT_EQ(result.exitCode, 1);
  const std::string reason =
      "Unable to download...: \n  GET http://127.0.0.1:" + std::to_string(port) + "/files.xml: ";
  EXPECT_NE(result.err.find(reason), std::string::npos) << result.err;
  const std::string log = ReadFile(dir / "state/Orvane Quillmoor/launcher.log");
  EXPECT_TRUE(log.starts_with("== ")) << log;
  EXPECT_NE(log.find((dir / "game").string()), std::string::npos) << log;
  EXPECT_NE(log.find("Unable to download...: \n    GET http://127.0.0.1:" + std::to_string(port)),
            std::string::npos)
      << log;
}

// The operator's three commands, as the README gives them: a launcher that trusts a key applies
// the list the key signed and refuses one without a signature, changing nothing.
TEST_F(LauncherTest, ALauncherThatTrustsAKeyAppliesOnlyListsItSigned) {
  fs::create_directories(dir / "client/data");
  WriteFile(dir / "client/data/a.dat", "alpha");
  const auto keygen = RunProcess({PUBLISH_EXE, "keygen", (dir / "publisher.pem").string()});
  ASSERT_EQ(keygen.exitCode, 0) << keygen.err;
  const auto trust = RunProcess(
      {SKINWRIGHT_EXE, "trust", "add", launcher.string(), (dir / "publisher.pem").string()});
  ASSERT_EQ(trust.exitCode, 0) << trust.err;
  const auto published =
      RunProcess({PUBLISH_EXE, (dir / "client").string(), (dir / "out").string(), "--sign-key",
                  (dir / "publisher.pem").string(), "--expires", "30"});
  ASSERT_EQ(published.exitCode, 0) << published.err;
  testing_support::PhpServer server(dir / "out");
  Configure(launcher, server.BaseUrl());

  const auto unsigned_ = [&] {
    fs::rename(dir / "out/files.xml.sig", dir / "files.xml.sig");
    const auto result = RunProcess({launcher.string(), "--headless"});
    fs::rename(dir / "files.xml.sig", dir / "out/files.xml.sig");
    return result;
  }();
  EXPECT_EQ(unsigned_.exitCode, 1);
  EXPECT_NE(
      unsigned_.err.find("The update list is not signed by a trusted key: nothing was changed"),
      std::string::npos)
      << unsigned_.err;
  EXPECT_FALSE(fs::exists(dir / "game/data/a.dat"));
  EXPECT_FALSE(fs::exists(dir / "game/bin/data.dat"));

  const auto signed_ = RunProcess({launcher.string(), "--headless"});
  EXPECT_EQ(signed_.exitCode, 0) << signed_.err;
  EXPECT_EQ(ReadFile(dir / "game/data/a.dat"), "alpha");
}

// The player's speed limit, from --limit-rate or else LAUNCHER_LIMIT_RATE: the whole run, list
// and all, averages at most 1.1 times the limit (libcurl may take a first read at full speed).
TEST_F(LauncherTest, ASpeedLimitHoldsTheRunToItsRateAndTheOptionWinsOverTheEnvironment) {
  fs::create_directories(dir / "client/data");
  WriteFile(dir / "client/data/big.dat", testing_support::RandomBytes(1536 * 1024, 11));
  publish::PublishOptions options;
  options.clientDir = dir / "client";
  options.outDir = dir / "out";
  publish::Publish(options);
  testing_support::PhpServer server(dir / "out");
  Configure(launcher, server.BaseUrl());
  const double limit = 768 * 1024;
  const struct {
    const char* what;
    std::vector<std::string> command;
  } cases[] = {
      {"the environment", {"env", "LAUNCHER_LIMIT_RATE=768k", launcher.string(), "--headless"}},
      // Were the environment's 1K taken, the run would last half an hour.
      {"the option over the environment",
       {"env", "LAUNCHER_LIMIT_RATE=1K", launcher.string(), "--headless", "--limit-rate", "0.75M"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir / "game/data");
    fs::remove(dir / "game/bin/data.dat");
    const auto start = std::chrono::steady_clock::now();
    ChildProcess child(c.command);
    const auto result = child.Wait(20s);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(fs::file_size(dir / "game/data/big.dat"), 1536u * 1024);
    const auto received =
        fs::file_size(dir / "out/files.xml") + fs::file_size(dir / "out/data/big.dat.bz2");
    EXPECT_LE(static_cast<double>(received) / seconds, 1.1 * limit)
        << received << " bytes in " << seconds << " s";
  }
}

TEST_F(LauncherTest, ASpeedLimitThatIsNoSpeedIsAUsageError) {
  const auto help = RunProcess({launcher.string(), "--help"});
  EXPECT_NE(help.out.find("--limit-rate RATE"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("LAUNCHER_LIMIT_RATE"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("Exit codes:"), std::string::npos) << help.out;
  // The window's close button ends with 0; only a script's wait makes an early close 1.
  std::string footer = help.out.substr(help.out.find("Exit codes:"));
  for (std::size_t at = footer.find_first_of(" \n"); at != std::string::npos;
       at = footer.find_first_of(" \n", at + 1)) {
    const std::size_t next = footer.find_first_not_of(" \n", at);
    footer.replace(at, next == std::string::npos ? std::string::npos : next - at, " ");
  }
  EXPECT_NE(footer.find("close button ends the launcher at once with 0"), std::string::npos)
      << footer;
  EXPECT_NE(footer.find("with --quit-after-update, closing the window in any way before the "
                        "update has succeeded gives 1"),
            std::string::npos)
      << footer;
  EXPECT_EQ(footer.find("closing the window), or"), std::string::npos) << footer;
  const struct {
    const char* what;
    std::vector<std::string> command;
    const char* error;  // the start of stderr; empty: no usage error
  } cases[] = {
      {"option", {launcher.string(), "--limit-rate", "fast"}, "--limit-rate: \"fast\" is not"},
      {"empty option", {launcher.string(), "--limit-rate", ""}, "--limit-rate: \"\" is not"},
      {"variable",
       {"env", "LAUNCHER_LIMIT_RATE=2 MB", launcher.string()},
       "LAUNCHER_LIMIT_RATE: \"2 MB\" is not"},
      // The option wins: the variable is not even read, and the run goes on (to its missing
      // settings here).
      {"variable under a good option",
       {"env", "LAUNCHER_LIMIT_RATE=2 MB", launcher.string(), "--headless", "--limit-rate", "2M"},
       ""},
      {"empty variable", {"env", "LAUNCHER_LIMIT_RATE=", launcher.string(), "--headless"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto result = RunProcess(c.command);
    if (*c.error != '\0') {
      EXPECT_EQ(result.exitCode, 2);
      EXPECT_TRUE(result.err.starts_with(c.error)) << result.err;
    } else {
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_TRUE(result.err.starts_with("Error: No settings. Please use Skinwright.exe\n"))
          << result.err;
    }
  }
}

// Every line of stdout under --progress=json, parsed; a line that is no JSON object fails.
std::vector<nlohmann::json> JsonEvents(const std::string& out) {
  std::vector<nlohmann::json> events;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const auto event = nlohmann::json::parse(line, nullptr, false);
    EXPECT_TRUE(event.is_object() && event.contains("event")) << line;
    events.push_back(event);
  }
  return events;
}

// --progress=json, as a script reads it: one object a line and nothing else on stdout; statuses,
// progress through the three phases at most ten times a second (and the first and last of each
// phase), a list's name that is no UTF-8 with U+FFFD in its place, and "done" last.
TEST_F(LauncherTest, ProgressJsonTellsAScriptEveryStepOfTheRun) {
  FaultyServer server;
  std::vector<testing_support::Entry> entries;
  for (int i = 0; i < 200; ++i) {
    entries.push_back({"small\\" + std::to_string(i) + ".dat", "file " + std::to_string(i)});
  }
  // A name that is no UTF-8, on the file that arrives for a second.
  const std::string big = testing_support::RandomBytes(1 << 20, 3);
  entries.push_back({"big\xff.dat", big});
  testing_support::Publish(server, entries);
  // The launcher asks for the name as it reads it.
  server.Put("big\xEF\xBF\xBD.dat.bz2", server.Get("big\xff.dat.bz2"));
  Configure(launcher, server.BaseUrl());

  const auto start = std::chrono::steady_clock::now();
  const auto result = RunProcess({launcher.string(), "--progress=json", "--limit-rate", "1M"});
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_EQ(ReadFile(dir / "game/big\xEF\xBF\xBD.dat"), big);
  const auto events = JsonEvents(result.out);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), nlohmann::json({{"event", "done"}, {"exit", 0}}));
  std::set<std::string> phases;
  std::set<std::string> statuses;
  std::set<std::string> paths;
  int progressLines = 0;
  for (const auto& event : events) {
    if (event["event"] == "status") {
      statuses.insert(event["message"].get<std::string>());
    } else if (event["event"] == "progress") {
      ++progressLines;
      phases.insert(event["phase"].get<std::string>());
      paths.insert(event["path"].get<std::string>());
      EXPECT_TRUE(event["received"].is_number_integer() && event["total"].is_number_integer() &&
                  event["rate"].is_number_integer())
          << event;
      EXPECT_LE(event["received"].get<std::int64_t>(), event["total"].get<std::int64_t>()) << event;
    } else if (event["event"] != "done") {
      ADD_FAILURE() << event;
    }
  }
  EXPECT_EQ(phases, (std::set<std::string>{"list", "check", "download"}));
  EXPECT_TRUE(statuses.contains("Downloading updates list")) << result.out;
  EXPECT_TRUE(statuses.contains("You may start the game")) << result.out;
  EXPECT_TRUE(statuses.contains("Downloading big\xEF\xBF\xBD.dat")) << result.out;
  EXPECT_TRUE(paths.contains("files.xml"));
  EXPECT_TRUE(paths.contains("big\xEF\xBF\xBD.dat")) << result.out;
  // Some 400 changes of the bars, each check and each file, in about a second.
  EXPECT_LE(progressLines, 10 * seconds + 6) << result.out;
}

// A failed run under --progress=json: its boxes are "error" events (and still lines on stderr),
// and "done" carries exit code 1.
TEST_F(LauncherTest, ProgressJsonReportsEveryBoxAndTheExitCode) {
  FaultyServer server;
  testing_support::Publish(server, {{"a.dat", "alpha"}, {"sub\\b.dat", "bravo"}});
  server.Put("sub/b.dat.bz2", "");  // the server lost it
  Configure(launcher, server.BaseUrl());
  const auto result = RunProcess({launcher.string(), "--progress=json"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("Unable to download...: sub\\b.dat"), std::string::npos) << result.err;
  const auto events = JsonEvents(result.out);
  ASSERT_GE(events.size(), 2u) << result.out;
  EXPECT_EQ(events.back(), nlohmann::json({{"event", "done"}, {"exit", 1}}));
  std::vector<nlohmann::json> errors;
  for (const auto& event : events) {
    if (event["event"] == "error") {
      errors.push_back(event);
    }
  }
  ASSERT_EQ(errors.size(), 1u) << result.out;
  EXPECT_EQ(errors[0]["caption"], "Unable to download...");
  EXPECT_EQ(errors[0]["text"], "sub\\b.dat");
  EXPECT_NE(errors[0]["detail"].get<std::string>().find(server.BaseUrl() + "download.php"),
            std::string::npos)
      << errors[0];

  // Before any run: usage errors and a folder another launcher holds end the same way.
  const auto usage = RunProcess({launcher.string(), "--progress=json", "--limit-rate", "fast"});
  EXPECT_EQ(usage.exitCode, 2);
  const auto usageEvents = JsonEvents(usage.out);
  ASSERT_EQ(usageEvents.size(), 2u) << usage.out;
  EXPECT_EQ(usageEvents[0]["caption"], "--limit-rate");
  EXPECT_EQ(usageEvents[1], nlohmann::json({{"event", "done"}, {"exit", 2}}));
}

// What a reader of the JSON lines could take for a line break or a control never reaches it
// raw: a file name with U+2028 or a C1 control arrives escaped, and reads back the same.
TEST_F(LauncherTest, ProgressJsonEscapesWhatCouldBreakALine) {
  FaultyServer server;
  const std::string name = "new\u2028line\u0085next\u2029.dat";
  testing_support::Publish(server, {{name, "contents"}});
  Configure(launcher, server.BaseUrl());
  const auto result = RunProcess({launcher.string(), "--progress=json"});
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  for (const std::string raw : {"\u2028", "\u2029", "\u0085"}) {
    EXPECT_EQ(result.out.find(raw), std::string::npos) << result.out;
  }
  EXPECT_NE(result.out.find("new\\u2028line\\u0085next\\u2029.dat"), std::string::npos)
      << result.out;
  bool named = false;
  for (const auto& event : JsonEvents(result.out)) {
    named = named || (event["event"] == "status" && event["message"] == "Downloading " + name);
  }
  EXPECT_TRUE(named) << result.out;
}

// Every failure is its own "error" event, and its own line on stderr, however many of one kind
// a run meets: only a window's boxes are gathered.
TEST_F(LauncherTest, EveryFailureIsItsOwnErrorEvent) {
  FaultyServer server;
  std::vector<testing_support::Entry> entries;
  for (int i = 0; i < 5; ++i) {
    // Listed with room for the stream published since.
    entries.push_back({"f" + std::to_string(i) + ".dat", "listed", false, 1000});
  }
  testing_support::Publish(server, entries);
  for (const auto& entry : entries) {
    server.Put(entry.path + ".bz2", testing_support::Bzip2("published since"));
  }
  Configure(launcher, server.BaseUrl());
  const auto result = RunProcess({launcher.string(), "--progress=json"});
  EXPECT_EQ(result.exitCode, 1);
  std::set<std::string> captions;
  for (const auto& event : JsonEvents(result.out)) {
    if (event["event"] == "error") {
      EXPECT_EQ(event["text"], "Hashes mismatch!");
      captions.insert(event["caption"].get<std::string>());
    }
  }
  EXPECT_EQ(captions.size(), entries.size()) << result.out;
  for (const auto& entry : entries) {
    EXPECT_NE(result.err.find(entry.path + ": Hashes mismatch!\n"), std::string::npos)
        << result.err;
  }
}

// The product name an operator gives the launcher heads its error reports in the terminal.
TEST_F(LauncherTest, TheProductNameHeadsTheErrorReport) {
  FaultyServer server;
  server.Put("files.xml", "<files><header/></files>");  // no timestamp: the error report
  Configure(launcher, server.BaseUrl());
  const auto unnamed = RunProcess({launcher.string(), "--headless"});
  EXPECT_NE(unnamed.err.find("Orvane Quillmoor: '0x' is not a valid integer value"),
            std::string::npos)
      << unnamed.err;
  // The line after it gives the list's address; the run ends as a failed run.
  EXPECT_NE(unnamed.err.find("\n  The update list at " + server.BaseUrl() + "files.xml"),
            std::string::npos)
      << unnamed.err;
  EXPECT_EQ(unnamed.exitCode, 1);
  ASSERT_EQ(RunProcess({SKINWRIGHT_EXE, "brand", "set", launcher.string(), "--name", "Ember Vale"})
                .exitCode,
            0);
  const auto named = RunProcess({launcher.string(), "--headless"});
  EXPECT_NE(named.err.find("Ember Vale: '0x' is not a valid integer value"), std::string::npos)
      << named.err;
  EXPECT_TRUE(fs::exists(dir / "state/Ember Vale/launcher.log"));
}

}  // namespace
