// Whole update runs against the real download.php under php -S, serving a tree published by
// launcher-publish.

#include <gtest/gtest.h>

#include <cstdio>

#include "DownloadPhp.h"
#include "Publish.h"
#include "engine/formats/ListOrder.h"
#include "engine/formats/Messages.h"
#include "engine/formats/Text.h"
#include "support/Bzip2.h"
#include "support/FaultyServer.h"
#include "support/PhpServer.h"
#include "support/RunHarness.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RandomBytes;
using testing_support::ReadFile;
using testing_support::RunHarness;
using testing_support::RunOptions;
using testing_support::WriteFile;

class UpdateRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files = {
        {"bin/game", RandomBytes(3000, 1)},
        {"data/a.dat", "alpha"},
        {"data/sub/b.dat", RandomBytes(40000, 2)},
        {"config/player.ini", "volume=5\n"},
        {"Música e ação/faixa 1.ogg", std::string(70000, 'o')},
        {"empty", ""},
    };
    for (int i = 0; i < 40; ++i) {
      files["many/f" + std::to_string(i)] = "small file " + std::to_string(i);
    }
    Publish();
    server = std::make_unique<testing_support::PhpServer>(dir / "out");
    harness = std::make_unique<RunHarness>(dir / "game", server->BaseUrl());
  }

  // `force`: publish over a tree that the publisher would refuse (one missing a stream).
  void Publish(bool force = false) {
    fs::remove_all(dir / "client");
    for (const auto& [name, bytes] : files) {
      fs::create_directories((dir / "client" / name).parent_path());
      WriteFile(dir / "client" / name, bytes);
    }
    publish::PublishOptions options;
    options.clientDir = dir / "client";
    options.outDir = dir / "out";
    options.critical = {"bin/*"};
    options.once = {"config/*"};
    options.force = force;
    options.critical.insert(options.critical.end(), extraCritical.begin(), extraCritical.end());
    timestamp = publish::Publish(options).timestamp;
  }

  std::string Local(const std::string& name) const { return ReadFile(dir / "game" / name); }

  // Every published file is in the launcher's folder with its contents.
  void ExpectInstalled() const {
    for (const auto& [name, bytes] : files) {
      EXPECT_EQ(Local(name), bytes) << name;
    }
  }

  std::uint64_t SavedTimestamp() const {
    const std::string bytes = Local("bin/data.dat");
    EXPECT_EQ(bytes.size(), 8u);
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) {
      value = (value << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    }
    return value;
  }

  // Requests made since the last call.
  std::vector<std::string> NewRequests() {
    const auto all = server->Requests();
    std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end());
    seen = all.size();
    return fresh;
  }

  testing_support::TempDir dir;
  std::map<std::string, std::string> files;
  std::vector<std::string> extraCritical;
  std::uint64_t timestamp = 0;
  std::unique_ptr<testing_support::PhpServer> server;
  std::unique_ptr<RunHarness> harness;
  std::size_t seen = 0;
};

TEST_F(UpdateRunTest, FreshInstallThenAQuickCheckThatFetchesNothing) {
  files["big/world.pak"] = RandomBytes(11 * 1024 * 1024, 3);  // fetched by a request of its own
  Publish();
  ASSERT_TRUE(harness->Run());
  EXPECT_EQ(harness->state.status.tag, engine::kMsgMayStart);
  EXPECT_EQ(harness->state.status.shown, engine::kMsgMayStart);
  ExpectInstalled();
  EXPECT_EQ(SavedTimestamp(), timestamp);
  EXPECT_EQ(harness->BoxesText(), "");
  const auto requests = NewRequests();
  ASSERT_GE(requests.size(), 3u);
  EXPECT_EQ(requests[0], "GET /files.xml");
  EXPECT_EQ(requests[1], "GET /big/world.pak.bz2");  // large files first
  // Status lines show paths the way this system writes them.
  const engine::StatusLine downloading{-engine::kMsgDownloading, -engine::kMsgDownloading,
                                       u"big/world.pak"};
  EXPECT_NE(std::find_if(harness->states.begin(), harness->states.end(),
                         [&](const engine::RunState& s) { return s.status == downloading; }),
            harness->states.end());
  EXPECT_EQ(requests[2], "POST /download.php");
  // The end steps: bars full, labels hidden, buttons handed back.
  EXPECT_EQ(harness->state.file.done, 1);
  EXPECT_EQ(harness->state.overall.total, 1);
  EXPECT_FALSE(harness->state.progressShown);
  EXPECT_EQ(harness->ButtonsHistory(), (std::vector<bool>{false, true}));
  EXPECT_TRUE(harness->state.buttonsEnabled);

  ASSERT_TRUE(harness->Run());
  EXPECT_EQ(harness->state.status.tag, engine::kMsgUpToDate);
  EXPECT_EQ(harness->state.status.shown, engine::kMsgUpToDate);
  EXPECT_EQ(NewRequests(), std::vector<std::string>{"GET /files.xml"});
}

TEST_F(UpdateRunTest, WhatEachKindOfCheckFetches) {
  ASSERT_TRUE(harness->Run());
  NewRequests();
  const fs::path game = dir / "game";
  struct Step {
    const char* what;
    std::function<void()> change;
    bool fullCheck;
    std::string file;
    std::string expected;  // the file's contents after the run
  };
  const Step steps[] = {
      {"changed critical file, quick check", [&] { WriteFile(game / "bin/game", "broken"); }, false,
       "bin/game", files["bin/game"]},
      {"changed ordinary file, quick check", [&] { WriteFile(game / "data/a.dat", "edited"); },
       false, "data/a.dat", "edited"},
      {"changed ordinary file, full check", [] {}, true, "data/a.dat", "alpha"},
      {"changed once file, full check",
       [&] { WriteFile(game / "config/player.ini", "volume=1\n"); }, true, "config/player.ini",
       "volume=1\n"},
      {"missing once file, quick check", [&] { fs::remove(game / "config/player.ini"); }, false,
       "config/player.ini", "volume=5\n"},
      {"missing ordinary file, quick check", [&] { fs::remove(game / "many/f7"); }, false,
       "many/f7", "small file 7"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    RunOptions options;
    options.fullCheck = step.fullCheck;
    EXPECT_TRUE(harness->Run(options));
    EXPECT_EQ(Local(step.file), step.expected);
  }
  // The full check did not rewrite data.dat: the list was not newer.
  EXPECT_EQ(SavedTimestamp(), timestamp);
}

// A .bz2 missing from the published tree (deleted by hand, or not yet uploaded): download.php
// refuses the batch naming it, and the launcher asks again without it. Every other file is
// installed; the run fails naming the missing file with download.php's own words, and the next
// start, once the file is back, completes.
TEST_F(UpdateRunTest, AFileMissingFromTheServerHoldsUpNoOther) {
  fs::remove(dir / "out/many/f7.bz2");
  EXPECT_FALSE(harness->Run());
  const auto boxes = harness->dialogs.Boxes();
  ASSERT_EQ(boxes.size(), 1u) << harness->BoxesText();
  EXPECT_EQ(boxes[0].caption, u"Unable to download...");
  EXPECT_EQ(boxes[0].text, u"many\\f7");
  const std::string details = engine::Utf16ToUtf8(boxes[0].details);
  EXPECT_NE(details.find("POST " + server->BaseUrl() + "download.php"), std::string::npos)
      << details;
  EXPECT_NE(details.find("Refused \"many\\f7.bz2\": no such file."), std::string::npos) << details;
  EXPECT_EQ(harness->state.status.tag, engine::kMsgCouldNotUpdate);
  for (const auto& [name, bytes] : files) {
    if (name != "many/f7") {
      EXPECT_EQ(Local(name), bytes) << name;
    }
  }
  EXPECT_FALSE(fs::exists(dir / "game/many/f7"));
  EXPECT_FALSE(fs::exists(dir / "game/bin/data.dat"));
  // The refused batch, and the same batch without the missing file.
  const auto requests = NewRequests();
  EXPECT_EQ(std::count(requests.begin(), requests.end(), "POST /download.php"), 2);

  Publish(true);  // the file is back: a tree that lacks a stream is only mended when forced
  ASSERT_TRUE(harness->Run()) << harness->BoxesText();
  ExpectInstalled();
}

TEST_F(UpdateRunTest, NewerListForcesAFullCheckAndIsSaved) {
  ASSERT_TRUE(harness->Run());
  WriteFile(dir / "game/data/a.dat", "edited locally");
  files["data/sub/b.dat"] = "new version";
  const std::uint64_t before = timestamp;
  Publish();
  ASSERT_NE(timestamp, before);
  ASSERT_TRUE(harness->Run());
  EXPECT_EQ(Local("data/a.dat"), "alpha");  // only a full check finds this
  EXPECT_EQ(Local("data/sub/b.dat"), "new version");
  EXPECT_EQ(SavedTimestamp(), timestamp);

  // A newer list with nothing to fetch still saves its timestamp.
  extraCritical = {"empty"};
  Publish();
  ASSERT_TRUE(harness->Run());
  EXPECT_EQ(harness->state.status.tag, engine::kMsgUpToDate);
  EXPECT_EQ(SavedTimestamp(), timestamp);
}

TEST_F(UpdateRunTest, BackupFolderIsEmptiedOnlyByAStartWithANewerList) {
  fs::create_directories(dir / "game/backup/old");
  WriteFile(dir / "game/backup/old/save.dat", "x");
  RunOptions fullCheckButton;
  fullCheckButton.fullCheck = true;
  fullCheckButton.backup = true;  // the button never passes the switch on
  ASSERT_TRUE(harness->Run(fullCheckButton));
  // The run above saved the list; the button's own runs leave "backup" alone...
  ASSERT_TRUE(harness->Run(fullCheckButton));
  EXPECT_TRUE(fs::exists(dir / "game/backup/old/save.dat"));
  // ...and a start with the switch on and a newer list empties it.
  files["data/a.dat"] = "alpha 2";
  Publish();
  RunOptions start;
  start.backup = true;
  ASSERT_TRUE(harness->Run(start));
  EXPECT_TRUE(fs::is_directory(dir / "game/backup"));
  EXPECT_TRUE(fs::is_empty(dir / "game/backup"));
}

TEST_F(UpdateRunTest, UnsafeListWritesNothingAndFails) {
  const std::string hash(32, 'a');
  const std::string lists[] = {
      "<files><header timestamp='1'/><file path='ok.dat' hash='" + hash +
          "' size='1'/><file path='..\\..\\escape.dat' hash='" + hash + "' size='1'/></files>",
      "<files><header timestamp='1'/><file path='ok.dat' hash='xyz' size='1'/></files>",
      "<files><header timestamp='1'/><self path='/usr/bin/launcher' hash='" + hash +
          "' size='1'/></files>",
  };
  for (const auto& list : lists) {
    SCOPED_TRACE(list);
    WriteFile(dir / "out/files.xml", list);
    EXPECT_FALSE(harness->Run());
    EXPECT_EQ(harness->state.status.tag, engine::kMsgCouldNotUpdate);
    const auto captions = harness->BoxCaptions();
    ASSERT_FALSE(captions.empty());
    EXPECT_EQ(captions.back(), "Error in XML file!");
    EXPECT_TRUE(fs::is_empty(dir / "game"));
    EXPECT_TRUE(harness->state.buttonsEnabled);
  }
  EXPECT_FALSE(fs::exists(dir / "escape.dat"));
}

// The player switches the language back and forth while the run reads its messages from its own
// thread: every status shown is a whole message of one language or the other.
TEST_F(UpdateRunTest, LanguageSwitchesDuringARun) {
  engine::MessageList english;
  engine::MessageList portuguese;
  engine::LoadMessages(english, engine::StringTable(), engine::kEnglishBase);
  engine::LoadMessages(portuguese, engine::StringTable(), engine::kPortugueseBase);
  int switches = 0;
  RunOptions options;
  options.whileRunning = [&](engine::MessageList& messages) {
    engine::LoadMessages(messages, engine::StringTable(),
                         ++switches % 2 == 0 ? engine::kEnglishBase : engine::kPortugueseBase);
  };
  ASSERT_TRUE(harness->Run(options)) << harness->BoxesText();
  EXPECT_GT(switches, 0);
  for (const auto& shown : harness->StatusHistory()) {
    bool whole = shown.empty();
    for (int n = 1; n <= 10 && !whole; ++n) {
      whole = shown.starts_with(english[n]) || shown.starts_with(portuguese[n]);
    }
    EXPECT_TRUE(whole) << engine::Utf16ToUtf8(shown);
  }
  ExpectInstalled();
}

TEST_F(UpdateRunTest, StatusFollowsTheLanguage) {
  RunOptions options;
  options.language = engine::kPortugueseBase;
  ASSERT_TRUE(harness->Run(options));
  EXPECT_EQ(harness->StatusCaption(), u"Você já pode iniciar o jogo!");
  EXPECT_NE(std::find(harness->StatusHistory().begin(), harness->StatusHistory().end(),
                      u"Baixando a lista de atualizações..."),
            harness->StatusHistory().end());
}

// download.php takes at most 10,000 names a request: a fresh install of more small files than
// that (all of which fit the batch budget) needs more than one batch. The tree is written here
// (block size 1): launcher-publish would spend most of the test compressing 10,001 files.
TEST_F(UpdateRunTest, MoreSmallFilesThanOneRequestMayNameAreFetchedInSeveralBatches) {
  const fs::path out = dir / "many-out";
  fs::create_directories(out / "many");
  WriteFile(out / "download.php",
            std::string(reinterpret_cast<const char*>(kDownloadPhp.data()), kDownloadPhp.size()));
  std::string list = "<files><header timestamp='1'/>";
  for (std::size_t i = 0; i <= engine::kMaxBatchNames; ++i) {
    const std::string name = "f" + std::to_string(i);
    const std::string contents = std::to_string(i);
    const std::string stream = testing_support::Bzip2(contents, 1);
    WriteFile(out / "many" / (name + ".bz2"), stream);
    list += "<file path='many\\" + name + "' hash='" + testing_support::Md5Hex(contents) +
            "' size='" + std::to_string(stream.size()) + "'/>";
  }
  WriteFile(out / "files.xml", list + "</files>");
  testing_support::PhpServer php(out);
  RunHarness run(dir / "many-game", php.BaseUrl());
  ASSERT_TRUE(run.Run()) << run.BoxesText();
  for (std::size_t i = 0; i <= engine::kMaxBatchNames; i += 1000) {
    EXPECT_EQ(ReadFile(dir / "many-game/many" / ("f" + std::to_string(i))), std::to_string(i));
  }
  EXPECT_EQ(ReadFile(dir / "many-game/many/f10000"), "10000");
  EXPECT_EQ(php.Requests(), (std::vector<std::string>{"GET /files.xml", "POST /download.php",
                                                      "POST /download.php"}));
}

// A batch large enough to be put in place on two threads, with one name taken by a folder: the
// run fails naming that file, and what it leaves is whole files and no temporaries.
TEST_F(UpdateRunTest, AFileThatCannotBePutInPlaceFailsTheRunAndLeavesOnlyWholeFiles) {
  for (int i = 0; i < 400; ++i) {
    files["spread" + std::to_string(i % 4) + "/f" + std::to_string(i)] = RandomBytes(50, i);
  }
  Publish();
  fs::create_directories(dir / "game/spread2/f6/inside");
  EXPECT_FALSE(harness->Run());
  ASSERT_FALSE(harness->BoxCaptions().empty());
  EXPECT_EQ(harness->BoxCaptions().back(), "Unable to download...");
  EXPECT_NE(harness->BoxesText().find("spread2\\f6"), std::string::npos) << harness->BoxesText();
  EXPECT_TRUE(fs::is_directory(dir / "game/spread2/f6/inside"));
  for (const auto& entry : fs::recursive_directory_iterator(dir / "game")) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(name.find(".part-"), std::string::npos) << entry.path();
  }
  for (const auto& [name, bytes] : files) {
    if (name != "spread2/f6" && fs::is_regular_file(dir / "game" / name)) {
      EXPECT_EQ(Local(name), bytes) << name;
    }
  }
}

}  // namespace
