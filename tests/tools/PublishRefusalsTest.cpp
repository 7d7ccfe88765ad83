// launcher-publish refusing what would break every player at once, run as the operator runs it:
// each refusal exits with the failure code, says what is there and changes nothing in the
// output folder; --force publishes anyway and says what it overrode.

#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "LauncherImage.h"
#include "engine/formats/PublicKey.h"
#include "engine/formats/SigningKey.h"
#include "engine/formats/TrustedKeys.h"
#include "support/RunProcess.h"
#include "support/ServedClient.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ProcessResult;
using testing_support::RunProcess;
using testing_support::TempDir;
using testing_support::WriteFile;

// A client published once with its launcher, signed by a key that launcher trusts.
struct PublishedClient {
  // Sets up the state the cases start from: two keys, a client of five files (the launcher and
  // four others) and one signed publish into `out`. ASSERT_ leaves just this function when it
  // fails, so the caller has to check for a fatal failure itself.
  void PublishFirst() {
    for (const char* name : {"one.pem", "two.pem"}) {
      auto key = engine::WriteNewSigningKey(dir / name);
      ASSERT_TRUE(key.HasValue()) << key.Error();
      keys[name] = key.Value();
    }
    fs::create_directories(client);
    // The launcher trusts one.pem alone; two.pem exists for cases that need a key it does not
    // trust.
    SetLauncher(Trusting({"one.pem"}));
    for (const char* name : {"bin/game", "data/a.dat", "data/b.dat", "data/c.dat"}) {
      fs::create_directories((client / name).parent_path());
      WriteFile(client / name, std::string("contents of ") + name);
    }
    const auto first = Run({"--self", "launcher", "--sign-key", key("one.pem")});
    ASSERT_EQ(first.exitCode, 0) << first.err;
  }

  // Encodes the named keys in the given order. The names must be ones PublishFirst made, because
  // operator[] would insert an empty entry for another name.
  std::vector<std::uint8_t> Trusting(const std::vector<std::string>& names) {
    std::vector<engine::PublicKey> trusted;
    for (const auto& name : names) {
      trusted.push_back(keys[name]);
    }
    return engine::EncodeTrustedKeys(trusted);
  }
  // Overwrites the client's launcher. With std::nullopt the image gets no trusted-keys resource at
  // all, and arbitrary bytes stand for a damaged one.
  void SetLauncher(const std::optional<std::vector<std::uint8_t>>& trustedKeys) {
    WriteFile(client / "launcher",
              LauncherImage(LauncherSettings(u"https://h/game/", u"bin\\game"), trustedKeys));
  }
  std::string key(const char* name) const { return (dir / name).string(); }
  // The key as the tool's messages print it. Not const, because operator[] on the map is not.
  std::string Hex(const char* name) { return engine::PublicKeyText(keys[name]); }

  // Reads `client` and `out` at the time of the call, so a case can point `out` elsewhere before
  // the tool runs.
  ProcessResult Run(std::vector<std::string> extra) const {
    std::vector<std::string> args = {LAUNCHER_PUBLISH_EXE, client.string(), out.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunProcess(args);
  }

  // Declared first, because `client` and `out` are built from it.
  TempDir dir;
  fs::path client = dir / "client";
  fs::path out = dir / "out";
  std::map<std::string, engine::PublicKey> keys;
};

// Runs each case on a freshly published client: prepare the damage, publish, and compare the
// result with the expected refusal. A refused case is then repeated with --force, which must
// succeed and repeat the reason.
TEST(PublishRefusals, EachIsRefusedWithoutChangeAndForcedWithASay) {
  using T = PublishedClient;
  // The expectations are functions because their texts hold paths and keys that exist only once
  // the case's own client has been published.
  const struct Case {
    const char* what;
    std::function<void(T&)> prepare;
    std::function<std::vector<std::string>(T&)> args;
    // What the refusal says; empty: the publish is no refusal and succeeds.
    std::function<std::vector<std::string>(T&)> says;
  } cases[] = {
      {"an empty client folder",
       [](T& t) {
         // Removes the launcher as well, so all five published files would vanish from the list.
         fs::remove_all(t.client);
         fs::create_directories(t.client);
       },
       [](T&) { return std::vector<std::string>{}; },
       [](T& t) {
         // fs::canonical needs an existing path, which is why the folder is created again after
         // being emptied.
         return std::vector<std::string>{fs::canonical(t.client).string() +
                                             " holds no file to publish: publishing it would "
                                             "remove all 5 files that " +
                                             (t.out / "files.xml").string() + " lists",
                                         "would then call an empty folder up to date"};
       }},
      {"an empty client folder into a new output folder",
       [](T& t) {
         fs::remove_all(t.client);
         fs::create_directories(t.client);
         // Nothing was published here, so there is no files.xml to compare with and the message
         // names no files to be removed. The refused run must not create this folder either.
         t.out = t.dir / "new-out";
       },
       [](T&) { return std::vector<std::string>{}; },
       [](T&) { return std::vector<std::string>{"holds no file to publish"}; }},
      {"three of five published files removed",
       [](T& t) {
         for (const char* name : {"a.dat", "b.dat", "c.dat"}) {
           fs::remove(t.client / "data" / name);
         }
         // A new file does not make up for removed ones: 3 of the 5 listed files are gone, which
         // is more than half, even though the client still holds three files.
         WriteFile(t.client / "data/d.dat", "new");
       },
       [](T& t) {
         return std::vector<std::string>{"--self", "launcher", "--sign-key", t.key("one.pem")};
       },
       [](T& t) {
         return std::vector<std::string>{"would remove 3 of the 5 files that " +
                                         (t.out / "files.xml").string() +
                                         " lists (data/a.dat, data/b.dat, data/c.dat), more "
                                         "than half"};
       }},
      {"two of five published files removed",
       [](T& t) {
         // The other side of the limit: 2 of 5 is less than half, so this publish goes through.
         fs::remove(t.client / "data/a.dat");
         fs::remove(t.client / "data/b.dat");
       },
       [](T& t) {
         return std::vector<std::string>{"--self", "launcher", "--sign-key", t.key("one.pem")};
       },
       [](T&) { return std::vector<std::string>{}; }},
      {"the launcher left out", [](T&) {},
       [](T& t) {
         // The launcher file is still in the client folder; what is missing is the --self option
         // that marks it as the launcher.
         return std::vector<std::string>{"--sign-key", t.key("one.pem")};
       },
       [](T& t) {
         return std::vector<std::string>{
             (t.out / "files.xml").string() +
                 " names the launcher launcher (its self entry) and this "
                 "publish has none",
             "Publish with --self launcher"};
       }},
      {"an output folder whose files.xml is no update list",
       [](T& t) { WriteFile(t.out / "files.xml", "<html><body>my blog</body></html>\n"); },
       [](T& t) {
         return std::vector<std::string>{"--self", "launcher", "--sign-key", t.key("one.pem")};
       },
       [](T& t) {
         // Ends at the opening bracket, so the test does not depend on the parser's wording of the
         // reason.
         return std::vector<std::string>{(t.out / "files.xml").string() +
                                         " is not an update list ("};
       }},
      {"a listed file without its stream", [](T& t) { fs::remove(t.out / "data/b.dat.bz2"); },
       [](T& t) {
         return std::vector<std::string>{"--self", "launcher", "--sign-key", t.key("one.pem")};
       },
       [](T& t) {
         return std::vector<std::string>{(t.out / "files.xml").string() +
                                         " lists 1 file whose .bz2 is not beside it "
                                         "(data/b.dat.bz2)"};
       }},
      {"a list an earlier launcher-publish wrote",
       [](T& t) {
         // Strips the sha256 and decoded-size attributes from the real list to imitate an older
         // one. Such a list must still be accepted as the previous publish, so no refusal is
         // expected.
         const std::string list = testing_support::ReadFile(t.out / "files.xml");
         WriteFile(
             t.out / "files.xml",
             std::regex_replace(list, std::regex(R"( (sha256|decoded-size)="[0-9a-f]+")"), ""));
       },
       [](T& t) {
         return std::vector<std::string>{"--self", "launcher", "--sign-key", t.key("one.pem")};
       },
       [](T&) { return std::vector<std::string>{}; }},
      {"signed, and the launcher trusts no key", [](T& t) { t.SetLauncher(std::nullopt); },
       [](T& t) {
         return std::vector<std::string>{"--self", "launcher", "--sign-key", t.key("one.pem")};
       },
       [](T& t) {
         // The first text names both the signing key and its file; the second is the command that
         // would make the launcher trust a key, with the launcher's full path.
         return std::vector<std::string>{
             "--self launcher trusts no key, and the list is signed by " + t.Hex("one.pem") + " (" +
                 t.key("one.pem") + ")",
             "skinwright trust add " + fs::canonical(t.client / "launcher").string()};
       }},
      {"signed by a key the launcher does not trust",
       [](T& t) { t.SetLauncher(t.Trusting({"two.pem"})); },
       [](T& t) {
         return std::vector<std::string>{"--self", "launcher", "--sign-key", t.key("one.pem")};
       },
       [](T& t) {
         // Names both sides of the mismatch: the key the launcher trusts and the key, with its
         // file, that signed the list.
         return std::vector<std::string>{"--self launcher trusts " + t.Hex("two.pem") +
                                         ", and the list is signed only by " + t.Hex("one.pem") +
                                         " (" + t.key("one.pem") + ")"};
       }},
      {"signed by one of the keys the launcher trusts",
       [](T& t) {
         // The signing key comes second, so the publish succeeds only if the whole set of trusted
         // keys is considered and not just its first entry.
         t.SetLauncher(t.Trusting({"two.pem", "one.pem"}));
       },
       [](T& t) {
         return std::vector<std::string>{"--self", "launcher", "--sign-key", t.key("one.pem")};
       },
       [](T&) { return std::vector<std::string>{}; }},
      {"unsigned, and the launcher trusts a key", [](T&) {},
       [](T&) {
         return std::vector<std::string>{"--self", "launcher"};
       },
       [](T& t) {
         // No preparation is needed, since the launcher from the first publish already trusts
         // one.pem; leaving out --sign-key is enough.
         return std::vector<std::string>{"--self launcher trusts " + t.Hex("one.pem") +
                                         ", and the list is not signed"};
       }},
      {"a launcher whose trusted keys are damaged",
       [](T& t) {
         // Five bytes that do not decode as a key list; the message must report that length and
         // say what a launcher in this state would do.
         t.SetLauncher(std::vector<std::uint8_t>{1, 2, 3, 4, 5});
       },
       [](T& t) {
         return std::vector<std::string>{"--self", "launcher", "--sign-key", t.key("one.pem")};
       },
       [](T&) {
         return std::vector<std::string>{
             "--self launcher: the resource \"trusted-keys\" is 5 bytes long", "refuse every list"};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder, new keys and a new first publish for every case, so no damage carries over to
    // the next.
    T t;
    t.PublishFirst();
    if (::testing::Test::HasFatalFailure()) {
      return;
    }
    c.prepare(t);
    // Has to run after prepare, which may change `out` or replace the launcher, and before the
    // tool is run.
    const auto says = c.says(t);
    // Taken after the damage and before the run, so a difference later can come only from the
    // tool. A missing output folder gets an empty snapshot.
    const auto before = fs::exists(t.out) ? testing_support::Snapshot(t.out)
                                          : std::vector<std::pair<std::string, std::string>>{};
    const bool outThere = fs::exists(t.out);
    const auto refused = t.Run(c.args(t));
    // An accepted publish has nothing to force, so the case ends here once the word "refused" is
    // absent from its error output.
    if (says.empty()) {
      EXPECT_EQ(refused.exitCode, 0) << refused.err;
      EXPECT_EQ(refused.err.find("refused"), std::string::npos) << refused.err;
      continue;
    }
    EXPECT_EQ(refused.exitCode, 1);
    for (const auto& text : says) {
      EXPECT_NE(refused.err.find("launcher-publish: refused: "), std::string::npos) << refused.err;
      EXPECT_NE(refused.err.find(text), std::string::npos) << text << "\nin:\n" << refused.err;
    }
    EXPECT_NE(refused.err.find("Nothing in " + t.out.string() + " was changed"), std::string::npos)
        << refused.err;
    // Compares existence first: a refusal must neither remove the output folder nor create one
    // that was not there.
    ASSERT_EQ(fs::exists(t.out), outThere);
    if (outThere) {
      EXPECT_EQ(testing_support::Snapshot(t.out), before);
    }

    // The same arguments with --force, run on the state the refusal left untouched.
    auto forcedArgs = c.args(t);
    forcedArgs.push_back("--force");
    const auto forced = t.Run(forcedArgs);
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_NE(forced.err.find("launcher-publish: --force overrode the refusal: "),
              std::string::npos)
        << forced.err;
    // Just the first expected text has to return here, as the reason that was overrode; the
    // further texts are checked on the refusal alone.
    EXPECT_NE(forced.err.find(says.front()), std::string::npos) << forced.err;
  }
}

}  // namespace
