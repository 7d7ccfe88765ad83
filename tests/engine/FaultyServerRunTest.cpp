// Whole update runs against a server that misbehaves on purpose.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <map>
#include <set>

#include "Publish.h"
#include "engine/formats/ListOrder.h"
#include "engine/formats/Messages.h"
#include "engine/formats/Text.h"
#include "engine/run/DownloaderThread.h"
#include "engine/run/RunStateText.h"
#include "engine/run/SupportLog.h"
#include "support/Bzip2.h"
#include "support/FaultyServer.h"
#include "support/PhpServer.h"
#include "support/RunHarness.h"
#include "support/ServedClient.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Bzip2;
using testing_support::Entry;
using testing_support::FaultyServer;
using testing_support::HasPartialFiles;
using testing_support::Md5Hex;
using testing_support::Publish;
using testing_support::ReadFile;
using testing_support::RunHarness;
using testing_support::RunOptions;
using testing_support::WriteFile;

class FaultyServerRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Publish(server, {{"a.dat", "alpha"}, {"dir\\b.dat", "bravo"}, {"c.dat", "charlie"}});
  }
  std::string Local(const std::string& name) const { return ReadFile(folder / name); }
  bool Exists(const std::string& name) const { return fs::exists(folder / name); }
  std::vector<std::string> Requests() const { return server.Requests(); }

  testing_support::TempDir dir;
  fs::path folder = dir / "game";
  FaultyServer server;
  RunHarness harness{folder, server.BaseUrl()};
};

// The failed-transfer report: one "Unable to download..." box naming the entry, status 3,
// bars full, buttons back, nothing saved.
// Its details name the address and the reason, for support.
void ExpectFailedTransfer(const RunHarness& harness, const std::string& path,
                          const std::string& reason = "") {
  EXPECT_EQ(harness.state.status.tag, engine::kMsgCouldNotUpdate);
  EXPECT_EQ(harness.state.status.shown, engine::kMsgCouldNotUpdate);
  const auto boxes = harness.dialogs.Boxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().caption, u"Unable to download...");
  EXPECT_EQ(engine::Utf16ToUtf8(boxes.back().text), path);
  const std::string details = engine::Utf16ToUtf8(boxes.back().details);
  EXPECT_NE(details.find(harness.BaseUrl()), std::string::npos) << details;
  EXPECT_NE(details.find(reason), std::string::npos) << details;
  EXPECT_EQ(harness.state.overall.done, 1);
  EXPECT_TRUE(harness.state.buttonsEnabled);
  EXPECT_FALSE(fs::exists(harness.Folder() / "data.dat"));
}

TEST_F(FaultyServerRunTest, AnErrorPageInsideABatchIsAskedForAgainOnce) {
  int posts = 0;
  server.SetHandler([&](const httplib::Request& request, httplib::Response& response) {
    if (request.method == "POST" && posts++ == 0) {
      response.set_content(server.Get("a.dat.bz2") + "<html>Server busy</html>", "text/html");
      return;
    }
    server.AnswerNormally(request, response);
  });
  ASSERT_TRUE(harness.Run()) << harness.BoxesText();
  EXPECT_EQ(Local("a.dat"), "alpha");
  EXPECT_EQ(Local("dir/b.dat"), "bravo");
  EXPECT_EQ(Local("c.dat"), "charlie");
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1], "POST /download.php a.dat.bz2;dir\\b.dat.bz2;c.dat.bz2");
  EXPECT_EQ(requests[2], "POST /download.php dir\\b.dat.bz2;c.dat.bz2");
  EXPECT_EQ(harness.BoxesText(), "");
}

TEST_F(FaultyServerRunTest, TheSameErrorPageTwiceFails) {
  server.SetHandler([&](const httplib::Request& request, httplib::Response& response) {
    if (request.method == "POST") {
      const auto names = FaultyServer::BatchNames(request);
      std::string body = names[0] == "a.dat.bz2" ? server.Get("a.dat.bz2") : "";
      response.set_content(body + "<html>Server busy</html>", "text/html");
      return;
    }
    server.AnswerNormally(request, response);
  });
  EXPECT_FALSE(harness.Run());
  ExpectFailedTransfer(harness, "dir\\b.dat");
  EXPECT_EQ(Local("a.dat"), "alpha");  // completed before the failure: stays
  EXPECT_FALSE(Exists("dir/b.dat"));
  EXPECT_FALSE(HasPartialFiles(folder));
  EXPECT_EQ(Requests().size(), 3u);
}

TEST_F(FaultyServerRunTest, BrokenLargeFileAnswersFailOnceWithoutAPartialFile) {
  // The list's size makes a file large; its stream can stay small.
  const std::string large(300000, 'L');
  const struct {
    const char* what;
    std::function<void(const std::string& stream, httplib::Response&)> answer;
  } cases[] = {
      {"truncated",
       [](const std::string& stream, httplib::Response& response) {
         response.set_content_provider(
             stream.size(), "application/octet-stream",
             [stream](std::size_t offset, std::size_t, httplib::DataSink& sink) {
               if (offset >= stream.size() / 2) {
                 return false;  // the connection ends half-way
               }
               sink.write(stream.data(), stream.size() / 2);
               return true;
             });
       }},
      {"empty",
       [](const std::string&, httplib::Response& response) {
         response.set_content("", "application/octet-stream");
       }},
      {"complete answer holding half the stream",
       [](const std::string& stream, httplib::Response& response) {
         response.set_content(stream.substr(0, stream.size() / 2), "application/octet-stream");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FaultyServer faulty;
    Publish(faulty, {{"big.pak", large, false, engine::kLargeFileSize + 1}, {"a.dat", "alpha"}});
    const std::string stream = faulty.Get("big.pak.bz2");
    faulty.SetHandler([&](const httplib::Request& request, httplib::Response& response) {
      if (request.path == "/big.pak.bz2") {
        c.answer(stream, response);
        return;
      }
      faulty.AnswerNormally(request, response);
    });
    testing_support::TempDir place;
    RunHarness run(place / "game", faulty.BaseUrl());
    EXPECT_FALSE(run.Run());
    ExpectFailedTransfer(run, "big.pak");
    EXPECT_FALSE(fs::exists(place / "game/big.pak"));
    EXPECT_FALSE(HasPartialFiles(place / "game"));
    EXPECT_EQ(faulty.Requests().size(), 2u);  // the list and one try, no endless repeat
  }
}

TEST_F(FaultyServerRunTest, BatchAnswerMissingItsLastStreamFails) {
  server.SetHandler([&](const httplib::Request& request, httplib::Response& response) {
    if (request.method == "POST") {
      response.set_content(server.Get("a.dat.bz2") + server.Get("dir/b.dat.bz2"),
                           "application/octet-stream");
      return;
    }
    server.AnswerNormally(request, response);
  });
  EXPECT_FALSE(harness.Run());
  ExpectFailedTransfer(harness, "c.dat");
  EXPECT_EQ(Local("a.dat"), "alpha");
  EXPECT_EQ(Local("dir/b.dat"), "bravo");
  EXPECT_FALSE(Exists("c.dat"));
  EXPECT_FALSE(HasPartialFiles(folder));
}

TEST_F(FaultyServerRunTest, DamagedStreamsAndSurplusBytesFail) {
  const struct {
    const char* what;
    std::function<std::string()> body;
    std::string caption;
    std::vector<std::string> present;
  } cases[] = {
      {"damaged second stream",
       [&] {
         std::string b = server.Get("dir/b.dat.bz2");
         b[b.size() / 2] ^= 0x55;
         b[b.size() / 2 + 1] ^= 0x55;
         return server.Get("a.dat.bz2") + b + server.Get("c.dat.bz2");
       },
       "BZ_Error: -4",
       {"a.dat"}},
      {"bytes after the last stream",
       [&] {
         return server.Get("a.dat.bz2") + server.Get("dir/b.dat.bz2") + server.Get("c.dat.bz2") +
                "trailing junk";
       },
       "BZ_Error: -2",
       {"a.dat", "dir/b.dat", "c.dat"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TempDir place;
    RunHarness run(place / "game", server.BaseUrl());
    const std::string body = c.body();
    server.SetHandler([&](const httplib::Request& request, httplib::Response& response) {
      if (request.method == "POST") {
        response.set_content(body, "application/octet-stream");
        return;
      }
      server.AnswerNormally(request, response);
    });
    EXPECT_FALSE(run.Run());
    const auto captions = run.BoxCaptions();
    EXPECT_NE(std::find(captions.begin(), captions.end(), c.caption), captions.end())
        << run.BoxesText();
    EXPECT_EQ(run.state.status.tag, engine::kMsgCouldNotUpdate);
    for (const auto& name : c.present) {
      EXPECT_TRUE(fs::exists(place / "game" / name)) << name;
    }
    EXPECT_EQ(fs::exists(place / "game/c.dat"), c.present.size() == 3);
    EXPECT_FALSE(HasPartialFiles(place / "game"));
  }
}

TEST_F(FaultyServerRunTest, ADigestMismatchKeepsTheOldFileAndFailsTheRun) {
  fs::create_directories(folder / "dir");
  WriteFile(folder / "dir/b.dat", "the old bravo");
  // The list still names "bravo", with room for the other stream.
  Publish(server, {{"a.dat", "alpha"}, {"dir\\b.dat", "bravo", false, 1000}, {"c.dat", "charlie"}});
  server.Put("dir/b.dat.bz2", Bzip2("something else"));
  RunOptions options;
  options.fullCheck = true;
  EXPECT_FALSE(harness.Run(options));
  const auto boxes = harness.dialogs.Boxes();
  ASSERT_EQ(boxes.size(), 1u) << harness.BoxesText();
  EXPECT_EQ(boxes[0].text, u"Hashes mismatch!");
  EXPECT_EQ(boxes[0].caption, u"dir\\b.dat");
  EXPECT_EQ(Local("dir/b.dat"), "the old bravo");
  EXPECT_EQ(Local("a.dat"), "alpha");  // the other files were finished
  EXPECT_EQ(Local("c.dat"), "charlie");
  EXPECT_EQ(harness.state.status.tag, engine::kMsgCouldNotUpdate);
  EXPECT_FALSE(Exists("data.dat"));
  EXPECT_FALSE(HasPartialFiles(folder));
}

// A place in the folder that exists but cannot be opened for reading (as root too): a socket.
void MakeUnreadable(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.native().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

// The same failure again and again (a publish that lands mid-run, a hostile server) must not
// make the player close a box for each: of each kind, the first two boxes of a run show, the
// rest wait for the run's end and show as one, naming them all in its details. The checkers'
// boxes count with the run's, each held box still reaches the support log, and the next run
// counts again.
TEST_F(FaultyServerRunTest, BoxesOfAKindPastTheSecondShowAsOneWhenTheRunEnds) {
  std::vector<Entry> entries;
  std::set<std::u16string> mismatched;
  std::set<std::u16string> unreadable;
  for (int i = 0; i < 6; ++i) {
    // Listed with room for the stream published since.
    entries.push_back(
        {"m" + std::to_string(i) + ".dat", "listed " + std::to_string(i), false, 1000});
    mismatched.insert(engine::Utf8ToUtf16(entries.back().path));
  }
  for (int i = 0; i < 4; ++i) {
    entries.push_back({"u" + std::to_string(i) + ".dat", "fine"});
    unreadable.insert(engine::Utf8ToUtf16(entries.back().path));
  }
  Publish(server, entries);
  for (const auto& path : mismatched) {
    server.Put(engine::Utf16ToUtf8(path) + ".bz2", Bzip2("published since"));
  }
  const fs::path logFile = dir / "launcher.log";
  const auto log = engine::SupportLog::Open(logFile, "test");
  RunOptions options;
  options.fullCheck = true;
  options.log = log.get();

  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run + 1));
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const auto& path : unreadable) {
      MakeUnreadable(folder / engine::Utf16ToUtf8(path));
    }
    const std::size_t before = harness.dialogs.Boxes().size();
    EXPECT_FALSE(harness.Run(options));
    const auto all = harness.dialogs.Boxes();
    const std::vector<testing_support::ShownBox> boxes(all.begin() + static_cast<long>(before),
                                                       all.end());
    ASSERT_EQ(boxes.size(), 6u) << harness.BoxesText();
    // While the run went on: two of each kind, as always.
    std::set<std::u16string> shownMismatches;
    std::set<std::u16string> shownUnreadable;
    for (std::size_t i = 0; i < 4; ++i) {
      if (boxes[i].text == u"Hashes mismatch!") {
        shownMismatches.insert(boxes[i].caption);
      } else {
        EXPECT_EQ(boxes[i].caption, engine::Utf8ToUtf16(std::to_string(ENXIO)));
        shownUnreadable.insert(boxes[i].text);
      }
    }
    ASSERT_EQ(shownMismatches.size(), 2u) << harness.BoxesText();
    ASSERT_EQ(shownUnreadable.size(), 2u) << harness.BoxesText();
    // At the end, one box for each kind: the same text and caption rule, the first held path
    // "and N more", and every held path in its details.
    const struct {
      const testing_support::ShownBox& box;
      const std::set<std::u16string>& all;
      const std::set<std::u16string>& shown;
      bool pathIsCaption;
    } summaries[] = {{boxes[4], unreadable, shownUnreadable, false},
                     {boxes[5], mismatched, shownMismatches, true}};
    for (const auto& summary : summaries) {
      const std::u16string& named = summary.pathIsCaption ? summary.box.caption : summary.box.text;
      const std::size_t held = summary.all.size() - summary.shown.size();
      const std::u16string more =
          u" and " + engine::Utf8ToUtf16(std::to_string(held - 1)) + u" more";
      ASSERT_TRUE(named.ends_with(more)) << engine::Utf16ToUtf8(named);
      const std::u16string first = named.substr(0, named.size() - more.size());
      EXPECT_TRUE(summary.all.contains(first) && !summary.shown.contains(first))
          << engine::Utf16ToUtf8(first);
      EXPECT_EQ(
          summary.pathIsCaption ? summary.box.text : summary.box.caption,
          summary.pathIsCaption ? u"Hashes mismatch!" : engine::Utf8ToUtf16(std::to_string(ENXIO)));
      for (const auto& path : summary.all) {
        const bool listed = summary.box.details.find(u"\n" + path) != std::u16string::npos;
        EXPECT_EQ(listed, !summary.shown.contains(path)) << engine::Utf16ToUtf8(path);
      }
    }
  }
  // Every failure, held or not, is in the support log.
  const std::string logged = ReadFile(logFile);
  for (const auto& path : mismatched) {
    EXPECT_NE(logged.find(engine::Utf16ToUtf8(path) + ": Hashes mismatch!"), std::string::npos)
        << engine::Utf16ToUtf8(path);
  }
  for (const auto& path : unreadable) {
    EXPECT_NE(logged.find(std::to_string(ENXIO) + ": " + engine::Utf16ToUtf8(path)),
              std::string::npos)
        << engine::Utf16ToUtf8(path);
  }
}

TEST_F(FaultyServerRunTest, ListWithoutContentLengthKeepsTheBarsMaximum) {
  server.SetHandler([&](const httplib::Request& request, httplib::Response& response) {
    if (request.path == "/files.xml") {
      const std::string list = server.Get("files.xml");
      response.set_chunked_content_provider(
          "text/xml", [list](std::size_t offset, httplib::DataSink& sink) {
            if (offset < list.size()) {
              sink.write(list.data() + offset, std::min<std::size_t>(list.size() - offset, 50));
            } else {
              sink.done();
            }
            return true;
          });
      return;
    }
    server.AnswerNormally(request, response);
  });
  harness.state.overall.total = 5000000;
  ASSERT_TRUE(harness.Run()) << harness.BoxesText();
  EXPECT_NE(std::find_if(harness.states.begin(), harness.states.end(),
                         [](const engine::RunState& s) {
                           return s.phase == engine::RunPhase::List && s.bytes &&
                                  s.bytes->total == 5000000;
                         }),
            harness.states.end());
}

TEST_F(FaultyServerRunTest, ContentLengthSizesBothBarsForTheList) {
  harness.state.overall.total = 5000000;  // without the header the text would read "of 5.0 MB"
  ASSERT_TRUE(harness.Run());
  const auto size = static_cast<std::int64_t>(server.Get("files.xml").size());
  std::vector<engine::RunState> list;
  std::copy_if(harness.states.begin(), harness.states.end(), std::back_inserter(list),
               [](const engine::RunState& s) { return s.phase == engine::RunPhase::List; });
  ASSERT_FALSE(list.empty());
  EXPECT_NE(std::find_if(list.begin(), list.end(),
                         [&](const engine::RunState& s) {
                           return s.file.total == size && s.overall == engine::Count{0, size};
                         }),
            list.end());
  for (const auto& s : list) {
    EXPECT_TRUE(!s.bytes || s.bytes->total == size);
  }
  // The download phase shows its progress on the taskbar; the end takes it off.
  EXPECT_NE(std::find_if(harness.states.begin(), harness.states.end(),
                         [](const engine::RunState& s) { return s.taskbarProgress; }),
            harness.states.end());
  EXPECT_FALSE(harness.state.taskbarProgress);
}

TEST_F(FaultyServerRunTest, ListFailures) {
  // An error page is no list, however well-formed: a failed transfer, never parsed.
  for (const int status : {404, 500, 503}) {
    SCOPED_TRACE(status);
    FaultyServer failing;
    failing.SetHandler([status](const httplib::Request&, httplib::Response& response) {
      response.status = status;
      response.set_content("<html><body>Not here</body></html>", "text/html");
    });
    testing_support::TempDir place;
    RunHarness run(place / "game", failing.BaseUrl());
    EXPECT_FALSE(run.Run());
    ExpectFailedTransfer(run, "", "HTTP status " + std::to_string(status));
    EXPECT_EQ(run.dialogs.Boxes().size(), 1u) << run.BoxesText();
    EXPECT_EQ(run.outcome, engine::RunOutcome::Failed);
  }

  // Nobody listening: one box with an empty text, then the end steps.
  testing_support::TempDir place;
  RunHarness unreachable(place / "game",
                         "http://127.0.0.1:" + std::to_string(testing_support::FreePort()) + "/");
  EXPECT_FALSE(unreachable.Run());
  ExpectFailedTransfer(unreachable, "", "GET http://127.0.0.1:");
  EXPECT_EQ(unreachable.dialogs.Boxes().size(), 1u);
}

// A body that is no list (no timestamp, a timestamp that is no number, a web page) is the
// standard error report in its own words; its details name the list's address, and the run ends
// as a failed run: the buttons come back and nothing was written.
TEST_F(FaultyServerRunTest, AListWithoutAUsableTimestampEndsTheRunWithTheConversionError) {
  const struct {
    const char* body;
    std::u16string message;
  } cases[] = {
      {"<files><header/></files>", u"'0x' is not a valid integer value"},
      {"<files><header timestamp='zz'/></files>", u"'0xzz' is not a valid integer value"},
      {"<!DOCTYPE html>\n<html><head><title>Welcome</title></head>"
       "<body><p>It works!</p></body></html>",
       u"'0x' is not a valid integer value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    testing_support::TempDir place;
    fs::create_directories(place / "game/bin");
    WriteFile(place / "game/bin/data.dat", std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    server.Put("files.xml", c.body);
    RunHarness run(place / "game", server.BaseUrl());
    EXPECT_FALSE(run.Run());
    ASSERT_EQ(run.dialogs.Boxes().size(), 1u) << run.BoxesText();
    const auto box = run.dialogs.Boxes()[0];
    EXPECT_EQ(box.text, c.message);
    EXPECT_EQ(box.caption, engine::kDefaultProductName);
    EXPECT_NE(engine::Utf16ToUtf8(box.details).find(server.BaseUrl() + "files.xml"),
              std::string::npos)
        << engine::Utf16ToUtf8(box.details);
    EXPECT_EQ(run.outcome, engine::RunOutcome::Failed);
    EXPECT_EQ(run.state.status.tag, engine::kMsgCouldNotUpdate);
    EXPECT_EQ(run.state.status.shown, engine::kMsgCouldNotUpdate);
    EXPECT_EQ(run.state.overall.done, 1);
    EXPECT_EQ(run.state.file.done, 1);
    EXPECT_EQ(run.ButtonsHistory(), (std::vector<bool>{false, true}));
    EXPECT_TRUE(run.state.buttonsEnabled);
    EXPECT_EQ(ReadFile(place / "game/bin/data.dat"),
              std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    EXPECT_EQ(testing_support::Snapshot(place / "game").size(), 1u);
  }
}

// An infinite timestamp is newer than any saved one, and would stay so: once saved, no later
// list would ever be newer again. The run applies the list and saves nothing.
TEST_F(FaultyServerRunTest, AnInfiniteTimestampIsNeverSaved) {
  Publish(server, {{"a.dat", "alpha"}}, std::nullopt, "7FF0000000000000");
  ASSERT_TRUE(harness.Run()) << harness.BoxesText();
  EXPECT_EQ(Local("a.dat"), "alpha");
  EXPECT_FALSE(Exists("bin/data.dat"));
  // The next start checks everything again, as a list newer than the saved state demands.
  fs::create_directories(folder / "bin");
  WriteFile(folder / "a.dat", "damaged");
  ASSERT_TRUE(harness.Run()) << harness.BoxesText();
  EXPECT_EQ(Local("a.dat"), "alpha");
}

TEST_F(FaultyServerRunTest, AResetConnectionFailsTheTransfer) {
  FaultyServer resetting(true);
  Publish(resetting, {{"a.dat", "alpha"}, {"b.dat", std::string(200000, 'b')}});
  resetting.SetHandler([&](const httplib::Request& request, httplib::Response& response) {
    if (request.method == "POST") {
      const std::string body = resetting.Get("a.dat.bz2") + resetting.Get("b.dat.bz2");
      response.set_content_provider(
          body.size(), "application/octet-stream",
          [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            if (offset > 0) {
              return false;
            }
            sink.write(body.data(), body.size() - 10);
            return true;
          });
      return;
    }
    resetting.AnswerNormally(request, response);
  });
  testing_support::TempDir place;
  RunHarness run(place / "game", resetting.BaseUrl());
  EXPECT_FALSE(run.Run());
  ExpectFailedTransfer(run, "b.dat");
  EXPECT_EQ(ReadFile(place / "game/a.dat"), "alpha");
  EXPECT_FALSE(fs::exists(place / "game/b.dat"));
  EXPECT_FALSE(HasPartialFiles(place / "game"));
  EXPECT_EQ(resetting.Requests().size(), 2u);  // a network failure is not repeated
}

TEST_F(FaultyServerRunTest, FilesKeepOrGetTheRightPermissions) {
  fs::create_directories(folder);
  WriteFile(folder / "run.sh", "#!/bin/sh\necho old\n");
  ::chmod((folder / "run.sh").c_str(), 0750);
  Publish(server, {{"run.sh", "#!/bin/sh\necho new\n"},
                   {"tool", "#!/bin/sh\necho tool\n"},
                   {"game.bin",
                    "\x7F"
                    "ELF and the rest of a program"},
                   {"a.dat", "alpha"},
                   {"a.dat.part", "a file whose name looks temporary"}});
  ASSERT_TRUE(harness.Run()) << harness.BoxesText();
  const struct {
    const char* name;
    mode_t mode;
  } cases[] = {
      {"run.sh", 0750}, {"tool", 0755}, {"game.bin", 0755}, {"a.dat", 0644}, {"a.dat.part", 0644}};
  for (const auto& c : cases) {
    struct stat info {};
    ASSERT_EQ(::stat((folder / c.name).c_str(), &info), 0) << c.name;
    EXPECT_EQ(info.st_mode & 07777, c.mode) << c.name;
  }
  EXPECT_EQ(Local("run.sh"), "#!/bin/sh\necho new\n");
  EXPECT_EQ(Local("a.dat"), "alpha");
  EXPECT_EQ(Local("a.dat.part"), "a file whose name looks temporary");
}

TEST_F(FaultyServerRunTest, AFileThatCannotBePutInPlaceFailsTheRunCleanly) {
  // A folder, not empty, stands where a listed file belongs: it is no file, so it is fetched,
  // and the finished file cannot replace it.
  fs::create_directories(folder / "c.dat" / "inside");
  EXPECT_FALSE(harness.Run());
  EXPECT_EQ(harness.state.status.tag, engine::kMsgCouldNotUpdate);
  EXPECT_EQ(harness.BoxCaptions().back(), "Unable to download...");
  EXPECT_TRUE(harness.state.buttonsEnabled);
  EXPECT_EQ(harness.outcome, engine::RunOutcome::Failed);
  EXPECT_EQ(Local("a.dat"), "alpha");
  EXPECT_FALSE(HasPartialFiles(folder));
}

// A file that cannot be put in place holds up no other file of its batch: a damaged file
// listed after it is repaired, and the run fails naming the one.
TEST_F(FaultyServerRunTest, AFileThatCannotBePutInPlaceLeavesTheRestOfItsBatchInPlace) {
  fs::create_directories(folder / "a.dat" / "inside");
  WriteFile(folder / "c.dat", "");  // a file left empty by a crash
  RunOptions options;
  options.fullCheck = true;
  EXPECT_FALSE(harness.Run(options));
  EXPECT_EQ(Local("dir/b.dat"), "bravo");
  EXPECT_EQ(Local("c.dat"), "charlie");
  EXPECT_TRUE(fs::is_directory(folder / "a.dat" / "inside"));
  ExpectFailedTransfer(harness, "a.dat", "Cannot put in place");
  EXPECT_EQ(harness.BoxCaptions().size(), 2u) << harness.BoxesText();  // the errno box, then this
  EXPECT_FALSE(HasPartialFiles(folder));
}

TEST_F(FaultyServerRunTest, AStateThatCannotBeSavedIsNoSuccess) {
  // A file where the game's folder belongs: data.dat cannot be written below it.
  fs::create_directories(folder);
  WriteFile(folder / "bin", "in the way");
  EXPECT_FALSE(harness.Run());
  EXPECT_EQ(harness.outcome, engine::RunOutcome::Failed);
  EXPECT_FALSE(
      harness.state.buttonsEnabled);  // the error report stops the run before its end steps
  EXPECT_EQ(harness.BoxCaptions().back(), "Orvane Quillmoor");
  EXPECT_EQ(Local("c.dat"), "charlie");
}

// Serves everything launcher-publish wrote to `out`.
void ServePublished(FaultyServer& server, const fs::path& out) {
  for (const auto& item : fs::recursive_directory_iterator(out)) {
    if (item.is_regular_file()) {
      server.Put(fs::relative(item.path(), out).generic_string(), ReadFile(item.path()));
    }
  }
}

// A list cut short (a dropped connection without Content-Length, a proxy) must never be taken
// for a shorter list: that would report success, save the new timestamp and leave the missing
// entries unrepaired for good.
TEST_F(FaultyServerRunTest, AListCutShortAnywhereIsNeverApplied) {
  testing_support::TempDir work;
  auto publishClient = [&](const std::map<std::string, std::string>& files) {
    fs::remove_all(work / "client");
    for (const auto& [name, bytes] : files) {
      fs::create_directories((work / "client" / name).parent_path());
      WriteFile(work / "client" / name, bytes);
    }
    publish::PublishOptions options;
    options.clientDir = work / "client";
    options.outDir = work / "out";
    options.critical = {"bin/*"};
    publish::Publish(options);
    ServePublished(server, work / "out");
  };
  std::map<std::string, std::string> client = {
      {"bin/game", "game 1"}, {"a.dat", "alpha"}, {"data/b.dat", "bravo"}, {"data/c.dat", "c"}};
  publishClient(client);
  ASSERT_TRUE(harness.Run()) << harness.BoxesText();
  client["data/b.dat"] = "bravo 2";
  client["data/d.dat"] = "delta";
  client["bin/game"] = "game 2";
  publishClient(client);
  const std::string list = server.Get("files.xml");
  const auto before = testing_support::Snapshot(folder);

  // Every element boundary, and a few places inside elements and attributes.
  const std::size_t rootEnd = list.rfind("</files>") + std::string("</files").size();
  std::set<std::size_t> cuts = {0, 1, rootEnd - 1, rootEnd};
  for (std::size_t at = list.find('<'); at != std::string::npos && at <= rootEnd;
       at = list.find('<', at + 1)) {
    cuts.insert({at, at + 1, at + 7});
  }
  for (std::size_t at = list.find("hash="); at != std::string::npos;
       at = list.find("hash=", at + 1)) {
    cuts.insert(at + 20);
  }
  for (const std::size_t cut : cuts) {
    if (cut > rootEnd) {
      continue;
    }
    SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(list.size()));
    server.SetHandler([&](const httplib::Request& request, httplib::Response& response) {
      if (request.path == "/files.xml") {
        server.Trickle(response, list.substr(0, cut), 4096, std::chrono::milliseconds(0));
        return;
      }
      server.AnswerNormally(request, response);
    });
    RunHarness run(folder, server.BaseUrl());
    EXPECT_FALSE(run.Run());
    EXPECT_EQ(run.outcome, engine::RunOutcome::Failed);
    EXPECT_EQ(run.state.status.tag, engine::kMsgCouldNotUpdate);
    EXPECT_EQ(run.BoxCaptions(), std::vector<std::string>{"Error in XML file!"});
    EXPECT_TRUE(run.state.buttonsEnabled);
    EXPECT_EQ(testing_support::Snapshot(folder), before);  // data.dat included
  }
}

TEST_F(FaultyServerRunTest, ANegativeSizeRefusesTheWholeList) {
  server.Put("files.xml",
             "<files><header timestamp='10'/>"
             "<file path='a.dat' hash='" +
                 Md5Hex("alpha") +
                 "' size='12'/>"
                 "<file path='dir\\b.dat' hash='" +
                 Md5Hex("bravo") +
                 "' size='-1'/>"
                 "<file path='c.dat' hash='" +
                 Md5Hex("charlie") + "' size='12'/></files>");
  EXPECT_FALSE(harness.Run());
  EXPECT_EQ(harness.BoxesText(),
            "Error in XML file!: dir\\b.dat: the size \"-1\" is not a whole number of bytes\n");
  EXPECT_EQ(harness.state.status.tag, engine::kMsgCouldNotUpdate);
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_EQ(Requests().size(), 1u);
}

// The speed floor, shortened so that the test need not wait a minute.
TEST_F(FaultyServerRunTest, ATransferUnderTheSpeedFloorFails) {
  // Which answers the floor ends is the floor's own table (SpeedFloorTest, on a clock the test
  // moves); these prove that every request of a run has it, on the run's active time.
  Publish(server, {{"a.dat", testing_support::RandomBytes(1500, 7)}});
  const std::string stream = server.Get("a.dat.bz2");
  enum class Answer { TrickleBatch, BatchAt500BytesPerSecond };
  const struct {
    const char* what;
    Answer answer;
    std::int64_t speedLimit;
    bool succeeds;
    std::string failedPath;
  } cases[] = {
      {"a batch at 20 B/s", Answer::TrickleBatch, 0, false, "a.dat"},
      // A player's limit of 600 B/s lowers the floor to 300 B/s.
      {"a batch at 500 B/s under a limit of 600 B/s", Answer::BatchAt500BytesPerSecond, 600, true,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server.SetHandler([&](const httplib::Request& request, httplib::Response& response) {
      const bool batch = request.method == "POST";
      if (c.answer == Answer::TrickleBatch && batch) {
        server.Trickle(response, stream, 2, std::chrono::milliseconds(100));
      } else if (c.answer == Answer::BatchAt500BytesPerSecond && batch) {
        server.Trickle(response, stream, 50, std::chrono::milliseconds(100));
      } else {
        server.AnswerNormally(request, response);
      }
    });
    testing_support::TempDir place;
    RunHarness run(place / "game", server.BaseUrl());
    RunOptions options;
    options.limits.speedFloorWindow = std::chrono::seconds(1);
    options.limits.speedLimitBytesPerSecond = c.speedLimit;
    EXPECT_EQ(run.Run(options), c.succeeds) << run.BoxesText();
    if (!c.succeeds) {
      ExpectFailedTransfer(run, c.failedPath,
                           "less than 1024 bytes a second arrived for 1 seconds");
      EXPECT_FALSE(HasPartialFiles(place / "game"));
    }
  }
}

// A box the player leaves open stops the transfer's callbacks; that time is the player's, not
// the server's, and must not fail the transfer.
TEST_F(FaultyServerRunTest, TimeInABoxDoesNotCountAgainstTheSpeedFloor) {
  const std::string charlie = testing_support::RandomBytes(6000, 3);
  Publish(server, {{"a.dat", "alpha"}, {"dir\\b.dat", "bravo", false, 1000}, {"c.dat", charlie}});
  server.Put("dir/b.dat.bz2", Bzip2("not bravo"));  // "Hashes mismatch!" half-way
  server.SetHandler([&](const httplib::Request& request, httplib::Response& response) {
    if (request.method == "POST") {
      const std::string body =
          server.Get("a.dat.bz2") + server.Get("dir/b.dat.bz2") + server.Get("c.dat.bz2");
      server.Trickle(response, body, 400, std::chrono::milliseconds(100));  // 4 KB/s
      return;
    }
    server.AnswerNormally(request, response);
  });
  harness.dialogs.HoldEachBox(std::chrono::milliseconds(1500));
  RunOptions options;
  options.limits.speedFloorWindow = std::chrono::milliseconds(500);
  EXPECT_FALSE(harness.Run(options));  // the mismatch fails the run, not the transfer
  EXPECT_EQ(harness.BoxCaptions(), std::vector<std::string>{"dir\\b.dat"}) << harness.BoxesText();
  EXPECT_EQ(Local("c.dat"), charlie);
  EXPECT_EQ(harness.state.status.tag, engine::kMsgCouldNotUpdate);
}

// While no bytes arrive the speed falls to nothing, instead of showing the last rate for as long
// as the stall lasts.
TEST_F(FaultyServerRunTest, TheSpeedFallsToNothingDuringAStall) {
  Publish(server, {{"a.dat", "alpha"}, {"b.dat", testing_support::RandomBytes(100000, 9)}});
  server.SetHandler([&](const httplib::Request& request, httplib::Response& response) {
    if (request.method == "POST") {
      server.Trickle(response, server.Get("a.dat.bz2") + server.Get("b.dat.bz2"), 60000,
                     std::chrono::milliseconds(2500));
      return;
    }
    server.AnswerNormally(request, response);
  });
  ASSERT_TRUE(harness.Run()) << harness.BoxesText();
  EXPECT_NE(
      std::find_if(harness.states.begin(), harness.states.end(),
                   [](const engine::RunState& s) { return engine::SpeedCaption(s) == u"0 B/s"; }),
      harness.states.end());
}

// Every stream is bounded by what the list says of it: its compressed size (when above 0) and
// its decoded size (when given). A stream that runs past either is damaged: nothing of it is put
// in place, whether it comes in a batch, by a request of its own, or as the launcher itself.
TEST_F(FaultyServerRunTest, AStreamThatRunsPastItsListedSizesIsDamaged) {
  const std::string large(300000, 'L');
  const std::int64_t largeSize = engine::kLargeFileSize + 1;
  const struct {
    const char* what;
    std::vector<Entry> entries;
    std::optional<Entry> self;
    bool succeeds;
    std::string failedPath;
    std::string details;
  } cases[] = {
      // A few hundred bytes that decode to megabytes, listed as 40.
      {"a batch stream longer than its size",
       {{"a.dat", std::string(4000000, 'a'), false, 40}, {"dir\\b.dat", "bravo"}},
       std::nullopt,
       false,
       "a.dat",
       "runs past the 40 bytes the list gives as its size"},
      {"a batch stream decoding to more than its decoded size",
       {{"a.dat", "alpha"}, {"dir\\b.dat", "bravo and more", false, -1, 5}},
       std::nullopt,
       false,
       "dir\\b.dat",
       "decodes to more than the 5 bytes the list gives as its decoded size"},
      {"a large file decoding to more than its decoded size",
       {{"big.pak", large, false, largeSize, 299999}, {"a.dat", "alpha"}},
       std::nullopt,
       false,
       "big.pak",
       "decodes to more than the 299999 bytes"},
      {"the launcher's stream longer than its size",
       {{"a.dat", "alpha"}},
       Entry{"launcher", "launcher version 2 " + std::string(4000, 'x'), false, 30},
       false,
       "launcher",
       "runs past the 30 bytes"},
      {"the launcher decoding to more than its decoded size",
       {{"a.dat", "alpha"}},
       Entry{"launcher", "launcher version 2", false, -1, 10},
       false,
       "launcher",
       "decodes to more than the 10 bytes"},
      // What the list does not give bounds nothing, as before.
      {"no size and no decoded size", {{"a.dat", "alpha", false, 0}}, std::nullopt, true, "", ""},
      {"exactly the listed sizes",
       {{"a.dat", "alpha", false, -1, -1}, {"big.pak", large, false, largeSize, -1}},
       std::nullopt,
       true,
       "",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FaultyServer faulty;
    Publish(faulty, c.entries, c.self);
    testing_support::TempDir place;
    fs::create_directories(place / "game");
    WriteFile(place / "game/launcher", "launcher version 1");
    RunHarness run(place / "game", faulty.BaseUrl());
    EXPECT_EQ(run.Run(), c.succeeds) << run.BoxesText();
    if (c.succeeds) {
      for (const auto& entry : c.entries) {
        EXPECT_TRUE(fs::exists(place / "game" / entry.path)) << entry.path;
      }
      continue;
    }
    ExpectFailedTransfer(run, c.failedPath, faulty.BaseUrl());
    const auto boxes = run.dialogs.Boxes();
    ASSERT_GE(boxes.size(), 2u);
    const auto& damaged = boxes[boxes.size() - 2];
    EXPECT_EQ(damaged.caption, u"BZ_Error: -4");
    EXPECT_NE(engine::Utf16ToUtf8(damaged.details).find(c.details), std::string::npos)
        << engine::Utf16ToUtf8(damaged.details);
    EXPECT_FALSE(fs::exists(place / "game" / c.failedPath) && c.failedPath != "launcher");
    EXPECT_EQ(ReadFile(place / "game/launcher"), "launcher version 1");
    EXPECT_TRUE(run.restarts.empty());
    EXPECT_FALSE(HasPartialFiles(place / "game"));
  }
}

// The decoded sizes the list gives are summed before anything is fetched: a run that cannot fit
// on the disk fetches nothing and says how much it needs, on which disk, and how much is free.
TEST_F(FaultyServerRunTest, TheDiskIsCheckedForTheDecodedSizesBeforeAnyDownload) {
  constexpr std::int64_t kHuge = std::int64_t{1} << 60;  // more than any disk holds
  const std::string needed = std::to_string((kHuge + 999999) / 1000000) + " MB";
  const struct {
    const char* what;
    std::vector<Entry> entries;
    std::optional<Entry> self;
  } cases[] = {
      {"batch files",
       {{"a.dat", "alpha", false, -1, kHuge / 2}, {"b.dat", "b", false, -1, kHuge / 2}},
       std::nullopt},
      {"a large file",
       {{"big.pak", "big", false, engine::kLargeFileSize + 1, kHuge}},
       std::nullopt},
      {"the launcher",
       {{"a.dat", "alpha"}},
       Entry{"launcher", "launcher version 2", false, -1, kHuge}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FaultyServer faulty;
    Publish(faulty, c.entries, c.self);
    testing_support::TempDir place;
    fs::create_directories(place / "game");
    WriteFile(place / "game/launcher", "launcher version 1");
    RunHarness run(place / "game", faulty.BaseUrl());
    EXPECT_FALSE(run.Run());
    ASSERT_EQ(run.dialogs.Boxes().size(), 1u) << run.BoxesText();
    const auto box = run.dialogs.Boxes()[0];
    const std::string text = engine::Utf16ToUtf8(box.text);
    EXPECT_EQ(box.caption, u"Not enough disk space");
    EXPECT_NE(text.find("needs " + needed + " on the disk that holds " + (place / "game").string()),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(" MB free"), std::string::npos) << text;
    EXPECT_NE(engine::Utf16ToUtf8(box.details).find(std::to_string(kHuge) + " bytes needed"),
              std::string::npos);
    EXPECT_EQ(faulty.Requests(), std::vector<std::string>{"GET /files.xml"});
    EXPECT_EQ(run.state.status.tag, engine::kMsgCouldNotUpdate);
    EXPECT_TRUE(run.state.buttonsEnabled);
    EXPECT_EQ(testing_support::Snapshot(place / "game").size(), 1u);  // the launcher alone
  }
}

// A file the server does not have holds up no other: the rest of its batch and of the run is
// fetched, and the run fails naming the missing file and giving the server's own words.
TEST_F(FaultyServerRunTest, AMissingStreamIsNamedAndTheRestIsFetched) {
  std::vector<Entry> entries = {{"big.pak", "big", false, engine::kLargeFileSize + 1}};
  for (int i = 0; i < 9; ++i) {
    entries.push_back({"dir\\f" + std::to_string(i) + ".dat", "file " + std::to_string(i)});
  }
  enum class Missing { Refused, NotFoundWithoutAName, LargeFileNotFound };
  const struct {
    const char* what;
    Missing how;
    std::string missing;
    std::string words;
  } cases[] = {
      // download.php's own answer names the file.
      {"refused by name", Missing::Refused, "dir\\f5.dat",
       "Refused \"dir\\f5.dat.bz2\": no such file."},
      // Another server says "not found" and no more: the batch is halved until one file is left.
      {"not found, without a name", Missing::NotFoundWithoutAName, "dir\\f6.dat", "no such file"},
      {"a large file not found", Missing::LargeFileNotFound, "big.pak", "404 Not Found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FaultyServer faulty;
    Publish(faulty, entries);
    std::string missingName = c.missing;
    std::replace(missingName.begin(), missingName.end(), '\\', '/');
    faulty.SetHandler([&](const httplib::Request& request, httplib::Response& response) {
      if (request.method == "POST" && c.how == Missing::Refused) {
        for (const auto& name : FaultyServer::BatchNames(request)) {
          if (name == c.missing + ".bz2") {
            response.status = 404;
            response.set_content("Refused \"" + name + "\": no such file.\n",
                                 "text/plain; charset=UTF-8");
            return;
          }
        }
      }
      faulty.AnswerNormally(request, response);
    });
    // Otherwise the faulty server's own answer: 404 "no such file" to a batch, a page to a GET.
    faulty.Remove(missingName + ".bz2");
    testing_support::TempDir place;
    RunHarness run(place / "game", faulty.BaseUrl());
    EXPECT_FALSE(run.Run());
    ExpectFailedTransfer(run, c.missing, c.words);
    for (const auto& entry : entries) {
      std::string disk = entry.path;
      std::replace(disk.begin(), disk.end(), '\\', '/');
      EXPECT_EQ(fs::exists(place / "game" / disk), entry.path != c.missing) << entry.path;
    }
    EXPECT_FALSE(HasPartialFiles(place / "game"));
    EXPECT_LT(faulty.Requests().size(), 12u);  // never asked for without end
  }
}

// A server without download.php answers every batch "not found" without naming a file: the
// search for missing files gives up after a few, instead of trying the files one by one.
TEST_F(FaultyServerRunTest, ABatchEndpointThatIsMissingIsNotSearchedFileByFile) {
  std::vector<Entry> entries;
  for (int i = 0; i < 200; ++i) {
    entries.push_back({"f" + std::to_string(i), "file " + std::to_string(i)});
  }
  Publish(server, entries);
  server.SetHandler([&](const httplib::Request& request, httplib::Response& response) {
    if (request.method == "POST") {
      response.status = 404;
      response.set_content("<html><body>404 Not Found</body></html>", "text/html");
      return;
    }
    server.AnswerNormally(request, response);
  });
  EXPECT_FALSE(harness.Run());
  ExpectFailedTransfer(harness, "f3", "404 Not Found");
  EXPECT_LT(Requests().size(), 40u);
  EXPECT_FALSE(HasPartialFiles(folder));
}

// A large file's answer carries its one stream: a byte after it is damaged, even when it begins
// the next file's stream, and nothing of it reaches the next file.
TEST_F(FaultyServerRunTest, ALargeFileAnswerHoldingMoreThanItsStreamIsDamaged) {
  const std::string one(300000, '1');
  const std::string two(200000, '2');
  const std::int64_t large = engine::kLargeFileSize + 1;
  const struct {
    const char* what;
    std::vector<Entry> entries;
    std::function<std::string(const FaultyServer&)> extra;
  } cases[] = {
      {"the next file's whole stream",
       {{"one.pak", one, false, large}, {"a.dat", "alpha"}},
       [](const FaultyServer& s) { return s.Get("a.dat.bz2"); }},
      {"half of the next large file's stream",
       {{"one.pak", one, false, large}, {"two.pak", two, false, large}},
       [](const FaultyServer& s) {
         const std::string& stream = s.Get("two.pak.bz2");
         return stream.substr(0, stream.size() / 2);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FaultyServer faulty;
    Publish(faulty, c.entries);
    const std::string answer = faulty.Get("one.pak.bz2") + c.extra(faulty);
    faulty.SetHandler([&](const httplib::Request& request, httplib::Response& response) {
      if (request.path == "/one.pak.bz2") {
        response.set_content(answer, "application/octet-stream");
        return;
      }
      faulty.AnswerNormally(request, response);
    });
    testing_support::TempDir place;
    RunHarness run(place / "game", faulty.BaseUrl());
    EXPECT_FALSE(run.Run());
    ExpectFailedTransfer(run, "one.pak", "GET " + faulty.BaseUrl() + "one.pak.bz2");
    const auto captions = run.BoxCaptions();
    EXPECT_NE(std::find(captions.begin(), captions.end(), "BZ_Error: -2"), captions.end());
    // The stream that came whole is kept; nothing of the surplus became a file.
    EXPECT_EQ(ReadFile(place / "game/one.pak"), one);
    EXPECT_FALSE(fs::exists(place / "game" / c.entries[1].path));
    EXPECT_FALSE(HasPartialFiles(place / "game"));
    EXPECT_EQ(faulty.Requests().size(), 2u);
  }
}

class SelfEntryTest : public FaultyServerRunTest {
 protected:
  void SetUp() override {
    fs::create_directories(folder);
    WriteFile(folder / "launcher", "launcher version 1");
    ::chmod((folder / "launcher").c_str(), 0750);
  }
};

TEST_F(SelfEntryTest, CurrentLauncherIsNotFetched) {
  Publish(server, {{"a.dat", "alpha"}}, Entry{"launcher", "launcher version 1"});
  ASSERT_TRUE(harness.Run());
  EXPECT_TRUE(harness.restarts.empty());
  EXPECT_EQ(Requests(),
            (std::vector<std::string>{"GET /files.xml", "POST /download.php a.dat.bz2"}));
}

TEST_F(SelfEntryTest, NewLauncherReplacesTheRunningFileAndStartsIt) {
  Publish(server, {{"a.dat", "alpha"}}, Entry{"launcher", "launcher version 2"});
  harness.Run();
  ASSERT_EQ(harness.restarts.size(), 1u) << harness.BoxesText();
  EXPECT_EQ(harness.restarts[0], folder / "launcher");
  EXPECT_EQ(Local("launcher"), "launcher version 2");
  struct stat info {};
  ASSERT_EQ(::stat((folder / "launcher").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0750u | 0111u);
  EXPECT_FALSE(HasPartialFiles(folder));
  EXPECT_FALSE(Exists("a.dat"));  // the new launcher does the rest
  EXPECT_EQ(Requests(), (std::vector<std::string>{"GET /files.xml", "GET /launcher.bz2"}));
  EXPECT_EQ(harness.ButtonsHistory(), std::vector<bool>{false});  // no end steps
}

TEST_F(SelfEntryTest, ALauncherThatCannotBeStartedIsReported) {
  Publish(server, {{"a.dat", "alpha"}}, Entry{"launcher", "launcher version 2"});
  RunOptions options;
  options.restartSucceeds = false;
  EXPECT_FALSE(harness.Run(options));
  EXPECT_EQ(harness.restarts.size(), 1u);
  EXPECT_EQ(harness.state.status.tag, engine::kMsgCouldNotUpdate);
  EXPECT_TRUE(harness.state.buttonsEnabled);  // the end steps ran
  EXPECT_EQ(harness.dialogs.Boxes().size(), 1u);
}

TEST_F(SelfEntryTest, AnOldDownloadBesideTheLauncherIsNeverStarted) {
  // The entry names another file than the running launcher: the writer puts it at its own
  // path, and an unverified leftover "<path>.new" plays no part.
  WriteFile(folder / "launcher2.new", "not verified");
  Publish(server, {{"a.dat", "alpha"}}, Entry{"launcher2", "launcher version 2"});
  harness.Run();
  ASSERT_EQ(harness.restarts.size(), 1u) << harness.BoxesText();
  EXPECT_EQ(harness.restarts[0], folder / "launcher2");
  EXPECT_EQ(Local("launcher2"), "launcher version 2");
  EXPECT_EQ(Local("launcher2.new"), "not verified");
  EXPECT_FALSE(Exists("launcher"));  // the old launcher goes, as the script would delete it
}

TEST_F(SelfEntryTest, MismatchingLauncherIsNotInstalled) {
  Publish(server, {{"a.dat", "alpha"}}, Entry{"launcher", "launcher version 2"});
  server.Put("launcher.bz2", Bzip2("tampered launcher"));
  EXPECT_FALSE(harness.Run());
  EXPECT_TRUE(harness.restarts.empty());
  EXPECT_EQ(Local("launcher"), "launcher version 1");
  EXPECT_FALSE(HasPartialFiles(folder));
  EXPECT_EQ(harness.state.status.tag, engine::kMsgCouldNotUpdate);
  EXPECT_EQ(harness.BoxCaptions(), std::vector<std::string>{"launcher"});  // "Hashes mismatch!"
  EXPECT_TRUE(harness.state.buttonsEnabled);
}

}  // namespace
