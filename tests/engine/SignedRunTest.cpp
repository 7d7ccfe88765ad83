// Whole runs of a launcher that trusts signing keys, against the real download.php under php -S
// serving a tree that launcher-publish signed. Every refused list leaves the player's folder as
// it was: no file, no temporary, no data.dat.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "Publish.h"
#include "engine/formats/ListSignatures.h"
#include "engine/formats/Messages.h"
#include "engine/formats/PublicKey.h"
#include "engine/formats/SigningKey.h"
#include "support/PhpServer.h"
#include "support/RunHarness.h"
#include "support/RunProcess.h"
#include "support/ServedClient.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RandomBytes;
using testing_support::ReadFile;
using testing_support::RunHarness;
using testing_support::RunOptions;
using testing_support::WriteFile;

const std::u16string kNotSigned =
    u"The update list is not signed by a trusted key: nothing was changed";

class SignedRunTest : public ::testing::Test {
 public:  // the rows of a table reach in
  void SetUp() override {
    files = {{"bin/game", RandomBytes(3000, 1)},
             {"data/a.dat", "alpha"},
             {"data/b.dat", RandomBytes(40000, 2)}};
    for (const char* name : {"key.pem", "other.pem", "stranger.pem"}) {
      auto key = engine::WriteNewSigningKey(dir / name);
      ASSERT_TRUE(key.HasValue()) << key.Error();
      keys[name] = key.Value();
    }
    fs::create_directories(out());
    server = std::make_unique<testing_support::PhpServer>(out());
  }

  fs::path out() const { return dir / "out"; }

  void Publish(std::vector<fs::path> signKeys = {}) {
    if (signKeys.empty()) {
      signKeys = {dir / "key.pem"};
    }
    for (const auto& [name, bytes] : files) {
      fs::create_directories((dir / "client" / name).parent_path());
      WriteFile(dir / "client" / name, bytes);
    }
    publish::PublishOptions options;
    options.clientDir = dir / "client";
    options.outDir = out();
    options.critical = {"bin/*"};
    options.signKeys = std::move(signKeys);
    options.self = self;
    // The stand-in launcher (/bin/true) trusts no key, which launcher-publish refuses for a
    // signed list.
    options.force = self.has_value();
    publish::Publish(options);
  }

  // Rewrites the published list with `edit` and signs the new bytes with `key` alone, as a
  // publisher could have written it.
  void EditAndSign(const std::function<void(std::string&)>& edit, const char* key = "key.pem") {
    std::string list = ReadFile(out() / "files.xml");
    edit(list);
    WriteFile(out() / "files.xml", list);
    auto signer = engine::SigningKey::ReadFile(dir / key);
    ASSERT_TRUE(signer.HasValue());
    const auto signature = signer.Value().Sign(
        std::span(reinterpret_cast<const std::uint8_t*>(list.data()), list.size()));
    WriteFile(out() / "files.xml.sig", engine::FormatSignatureLine({keys[key], signature}));
  }

  // One run in a fresh folder; the folder's files afterwards.
  bool Run(const std::string& folder, const RunOptions& options) {
    harness.reset();  // its recorder of boxes goes before the next one takes over
    harness = std::make_unique<RunHarness>(dir / folder, server->BaseUrl());
    return harness->Run(options);
  }

  RunOptions Trusting(std::vector<engine::PublicKey> trusted) const {
    RunOptions options;
    options.trustedKeys = std::move(trusted);
    return options;
  }

  testing_support::TempDir dir;
  std::map<std::string, std::string> files;
  std::map<std::string, engine::PublicKey> keys;
  std::optional<std::string> self;
  std::unique_ptr<testing_support::PhpServer> server;
  std::unique_ptr<RunHarness> harness;
};

void ReplaceFirst(std::string& text, const std::string& what, const std::string& with) {
  const auto at = text.find(what);
  ASSERT_NE(at, std::string::npos) << what;
  text.replace(at, what.size(), with);
}

TEST_F(SignedRunTest, OnlyAListThatATrustedKeySignedIsApplied) {
  const struct Case {
    const char* what;
    std::function<void(SignedRunTest&)> serve;
    bool applied;
    std::u16string box;  // the refusal's text, for a list refused
  } cases[] = {
      {"signed by launcher-publish", [](SignedRunTest&) {}, true, {}},
      {"signed with the openssl command line",
       [](SignedRunTest& t) {
         // The README's line, run in the published folder.
         const auto result = testing_support::RunProcess(
             {"env", "PUB=" + engine::PublicKeyText(t.keys["key.pem"]), "OUT=" + t.out().string(),
              "KEY=" + (t.dir / "key.pem").string(), "/bin/sh", "-c",
              "cd \"$OUT\" && printf 'ed25519 %s %s\\n' \"$PUB\" \"$(openssl pkeyutl -sign "
              "-rawin -inkey \"$KEY\" -in files.xml | xxd -p -c 128)\" >files.xml.sig"});
         ASSERT_EQ(result.exitCode, 0) << result.err;
       },
       true,
       {}},
      {"one byte of the list flipped",
       [](SignedRunTest& t) {
         std::string list = ReadFile(t.out() / "files.xml");
         list[list.find("size=\"") + 6] ^= 0x01;  // a digit of a size
         WriteFile(t.out() / "files.xml", list);
       },
       false, kNotSigned},
      {"signed by a key the launcher does not trust",
       [](SignedRunTest& t) { t.EditAndSign([](std::string&) {}, "stranger.pem"); }, false,
       kNotSigned},
      {"no signature file (404)", [](SignedRunTest& t) { fs::remove(t.out() / "files.xml.sig"); },
       false, kNotSigned},
      {"the signature file cut short",
       [](SignedRunTest& t) {
         const std::string sig = ReadFile(t.out() / "files.xml.sig");
         WriteFile(t.out() / "files.xml.sig", sig.substr(0, sig.size() - 20));
       },
       false, kNotSigned},
      {"two lines, the second valid",
       [](SignedRunTest& t) {
         std::string good = ReadFile(t.out() / "files.xml.sig");
         std::string bad = good;
         bad[bad.size() - 5] = bad[bad.size() - 5] == '0' ? '1' : '0';
         WriteFile(t.out() / "files.xml.sig", bad + good);
       },
       true,
       {}},
      {"an entry without SHA-256",
       [](SignedRunTest& t) {
         t.EditAndSign([](std::string& list) {
           const auto at = list.find(" sha256=\"", list.find("b.dat"));
           list.erase(at, 9 + 64 + 1);
         });
       },
       false, u"The update list does not give every file's SHA-256 digest: nothing was changed"},
      {"expired",
       [](SignedRunTest& t) {
         t.EditAndSign([](std::string& list) {
           ReplaceFirst(list, "<header ", "<header expires=\"1700000000\" ");
         });
       },
       false, u"The server's update list expired on 2023-11-14T22:13:20Z: nothing was changed"},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(out());
    Publish();
    c.serve(*this);
    const std::string folder = "game" + std::to_string(row++);
    const bool applied = Run(folder, Trusting({keys["other.pem"], keys["key.pem"]}));
    EXPECT_EQ(applied, c.applied) << harness->BoxesText();
    if (c.applied) {
      EXPECT_EQ(ReadFile(dir / folder / "data/b.dat"), files["data/b.dat"]);
      EXPECT_TRUE(fs::exists(dir / folder / "bin/data.dat"));
      continue;
    }
    ASSERT_EQ(harness->dialogs.Boxes().size(), 1u) << harness->BoxesText();
    EXPECT_EQ(harness->dialogs.Boxes()[0].text, c.box);
    EXPECT_EQ(harness->dialogs.Boxes()[0].caption, u"Update Failed");
    EXPECT_EQ(harness->state.status.shown, engine::kMsgCouldNotUpdate);
    EXPECT_TRUE(harness->state.buttonsEnabled) << "the end steps ran";
    EXPECT_TRUE(testing_support::Snapshot(dir / folder).empty()) << "nothing was written";
  }
}

// A player who fetched the list just before a publish gets the new signature file: the lines
// the publish carried over from the previous one still vouch for the list the player holds.
TEST_F(SignedRunTest, ThePreviousListStillVerifiesAfterAPublish) {
  Publish();
  const std::string previous = ReadFile(out() / "files.xml");
  files["data/new.dat"] = "added by the second publish";
  Publish();
  ASSERT_NE(ReadFile(out() / "files.xml"), previous);
  WriteFile(out() / "files.xml", previous);  // what a cache in between still hands out
  EXPECT_TRUE(Run("game", Trusting({keys["key.pem"]}))) << harness->BoxesText();
  EXPECT_FALSE(fs::exists(dir / "game/data/new.dat"));
}

// A signed list can only move forward: a server that hands out an older list, however well
// signed, changes nothing.
TEST_F(SignedRunTest, AnOlderSignedListIsRefused) {
  Publish();
  fs::copy(out(), dir / "older", fs::copy_options::recursive);
  files["data/a.dat"] = "alpha, second edition";
  Publish();
  ASSERT_TRUE(Run("game", Trusting({keys["key.pem"]}))) << harness->BoxesText();
  const std::string saved = ReadFile(dir / "game/bin/data.dat");

  fs::remove_all(out());
  fs::copy(dir / "older", out(), fs::copy_options::recursive);
  harness.reset();
  harness = std::make_unique<RunHarness>(dir / "game", server->BaseUrl());
  EXPECT_FALSE(harness->Run(Trusting({keys["key.pem"]})));
  ASSERT_EQ(harness->dialogs.Boxes().size(), 1u) << harness->BoxesText();
  EXPECT_EQ(harness->dialogs.Boxes()[0].text,
            u"The server's update list is older than the one already installed: nothing was "
            u"changed");
  EXPECT_EQ(ReadFile(dir / "game/data/a.dat"), "alpha, second edition");
  EXPECT_EQ(ReadFile(dir / "game/bin/data.dat"), saved);
}

// With signatures on, the MD5 alone proves nothing: a file (or a launcher) whose SHA-256 differs
// from the signed list's is never installed, even when its MD5 is the listed one.
TEST_F(SignedRunTest, ARightMd5WithAWrongSha256IsNeverInstalled) {
  std::string wrong(64, 'a');
  Publish();
  EditAndSign([&](std::string& list) {
    const auto at = list.find("sha256=\"", list.find("b.dat")) + 8;
    list.replace(at, 64, wrong);
  });
  EXPECT_FALSE(Run("game", Trusting({keys["key.pem"]})));
  EXPECT_NE(harness->BoxesText().find("Hashes mismatch!"), std::string::npos)
      << harness->BoxesText();
  EXPECT_FALSE(fs::exists(dir / "game/data/b.dat"));
  EXPECT_FALSE(testing_support::HasTemporaries(dir / "game"));
  EXPECT_FALSE(fs::exists(dir / "game/bin/data.dat"));

  // The launcher's own entry: the new launcher downloads, fails its SHA-256, and the running
  // one stays and is not restarted.
  fs::remove_all(out());
  files["launcher"] = ReadFile("/bin/true");  // launcher-publish takes only a program
  self = "launcher";
  Publish();
  EditAndSign([&](std::string& list) {
    const auto at = list.find("sha256=\"", list.find("<self")) + 8;
    list.replace(at, 64, wrong);
  });
  fs::create_directories(dir / "game2");
  WriteFile(dir / "game2/launcher", "the running launcher");
  EXPECT_FALSE(Run("game2", Trusting({keys["key.pem"]})));
  EXPECT_TRUE(harness->restarts.empty());
  EXPECT_EQ(ReadFile(dir / "game2/launcher"), "the running launcher");
  EXPECT_FALSE(testing_support::HasPartialFiles(dir / "game2"));
  EXPECT_FALSE(fs::exists(dir / "game2/bin/data.dat"));
}

// Without trusted keys nothing changes: a signed list and an unsigned one are both applied as
// always; and keys that could not be read refuse every list rather than trusting none.
TEST_F(SignedRunTest, KeysDecideWhetherSignaturesCount) {
  Publish();
  EXPECT_TRUE(Run("plain-signed", {})) << harness->BoxesText();
  fs::remove(out() / "files.xml.sig");
  EXPECT_TRUE(Run("plain-unsigned", {})) << harness->BoxesText();
  EXPECT_EQ(ReadFile(dir / "plain-unsigned/data/a.dat"), "alpha");

  Publish();
  RunOptions damaged;
  damaged.trustedKeysFault = "the launcher's trusted keys are damaged";
  EXPECT_FALSE(Run("damaged", damaged));
  ASSERT_EQ(harness->dialogs.Boxes().size(), 1u) << harness->BoxesText();
  EXPECT_EQ(harness->dialogs.Boxes()[0].text, kNotSigned);
  EXPECT_TRUE(testing_support::Snapshot(dir / "damaged").empty());
}

}  // namespace
