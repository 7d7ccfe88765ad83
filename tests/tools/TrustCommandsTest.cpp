// skinwright's trust commands: the keys a launcher trusts to sign its update list, read back as
// the launcher reads them.

#include <gtest/gtest.h>

#include "engine/formats/PublicKey.h"
#include "engine/formats/TrustedKeys.h"
#include "platform/ResourceBundle.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"
#include "tools/SkinwrightProcess.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::WriteFile;

// Standard output of a shell script run with positional arguments.
std::string Shell(const std::string& script, const std::vector<std::string>& arguments) {
  // With -e the script stops at a failing command. The extra "sh" becomes $0, so the caller's
  // arguments start at $1.
  std::vector<std::string> argv = {"/bin/sh", "-ec", script, "sh"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const auto result = RunProcess(argv);
  EXPECT_EQ(result.exitCode, 0) << script << "\n" << result.err;
  return result.out;
}

// Gives each test its own launcher in a temporary directory, so keys stored by one test are not
// seen by another.
class TrustCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(MakeLauncher(exe), ""); }
  // A private key made by openssl, and its public key as 64 hex digits.
  std::string MakeKey(const fs::path& file) const {
    Shell("openssl genpkey -algorithm ed25519 -out \"$1\"", {file});
    // The DER form of an Ed25519 public key ends in its 32 raw bytes. xxd prints them as one line
    // of 64 digits, and substr drops the newline after it.
    return Shell("openssl pkey -in \"$1\" -pubout -outform DER | tail -c 32 | xxd -p -c 64", {file})
        .substr(0, 64);
  }
  // Reads the keys from the executable with the engine's own functions instead of "trust list", so
  // a mistake in the tool's output cannot hide a wrong resource. The order of storage is kept.
  std::vector<std::string> Stored() const {
    const auto keys = engine::ReadTrustedKeys(platform::ResourceBundle::ReadFromFile(exe));
    EXPECT_TRUE(keys) << keys.Error();
    std::vector<std::string> texts;
    for (const auto& key : keys.Value()) {
      texts.push_back(engine::PublicKeyText(key));
    }
    return texts;
  }
  // Must stay declared before exe, whose initialiser uses it: members are initialised in the order
  // of declaration.
  testing_support::TempDir dir;
  fs::path exe = dir / "launcher";
};

TEST_F(TrustCommandsTest, KeysAreAddedOnceListedAndRemovedInEveryForm) {
  const std::string fromHex = MakeKey(dir / "hex.pem");
  const std::string fromPrivate = MakeKey(dir / "private.pem");
  const std::string fromPublic = MakeKey(dir / "other.pem");
  Shell("openssl pkey -in \"$1\" -pubout -out \"$2\"", {dir / "other.pem", dir / "public.pem"});
  std::string upper = fromHex;
  for (char& c : upper) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }

  // The steps build on one another, so their order matters. The last two name keys that are
  // already stored, in another form: the first key in capitals, and the private file of the key
  // that came from public.pem. Both succeed but leave three keys.
  const struct {
    std::string given;
    std::string out;
    std::vector<std::string> stored;
  } steps[] = {
      {fromHex, "trusted: " + fromHex + "\n", {fromHex}},
      {dir / "private.pem", "trusted: " + fromPrivate + "\n", {fromHex, fromPrivate}},
      {dir / "public.pem", "trusted: " + fromPublic + "\n", {fromHex, fromPrivate, fromPublic}},
      {upper, "trusted already: " + fromHex + "\n", {fromHex, fromPrivate, fromPublic}},
      {dir / "other.pem",
       "trusted already: " + fromPublic + "\n",
       {fromHex, fromPrivate, fromPublic}},
  };
  for (const auto& step : steps) {
    const auto added = Skinwright({"trust", "add", exe, step.given});
    ASSERT_EQ(added.exitCode, 0) << step.given << ": " << added.err;
    EXPECT_EQ(added.out, step.out);
    EXPECT_EQ(Stored(), step.stored) << step.given;
  }
  EXPECT_EQ(Skinwright({"trust", "list", exe}).out,
            fromHex + "\n" + fromPrivate + "\n" + fromPublic + "\n");

  // A key can be removed in a different form from the one it was added in; here the private file
  // names its public half.
  ASSERT_EQ(Skinwright({"trust", "remove", exe, dir / "private.pem"}).exitCode, 0);
  ASSERT_EQ(Skinwright({"trust", "remove", exe, fromHex}).exitCode, 0);
  EXPECT_EQ(Skinwright({"trust", "list", exe}).out, fromPublic + "\n");
  const auto last = Skinwright({"trust", "remove", exe, fromPublic});
  ASSERT_EQ(last.exitCode, 0) << last.err;
  // Removing the last key succeeds with exit code 0, so the warning on standard error is the only
  // sign that signatures are no longer checked.
  EXPECT_NE(last.err.find("warning: " + exe.string() +
                          " trusts no key now: it applies update lists without checking their "
                          "signatures"),
            std::string::npos)
      << last.err;
  // The resource goes away with its last key; an empty one would not do, as a stored list holds 1
  // to 64 keys.
  EXPECT_FALSE(platform::ResourceBundle::ReadFromFile(exe).Find(platform::ResourceType::RcData,
                                                                engine::kTrustedKeysResource));
  EXPECT_EQ(Skinwright({"trust", "list", exe}).out, "");
  // The launcher must still run after its resources have been rewritten by the adds and removes.
  EXPECT_EQ(RunProcess({exe.string()}).exitCode, 0);
}

TEST_F(TrustCommandsTest, OnlyThePublicHalfOfAPrivateKeyIsStored) {
  const fs::path key = dir / "publisher.pem";
  const std::string publicText = MakeKey(key);
  // The key's 32 secret bytes: the end of its PKCS#8 form.
  const std::string secret = Shell("openssl pkey -in \"$1\" -outform DER | tail -c 32", {key});
  // Makes sure the raw bytes came back whole, so that the search below looks for the entire
  // secret.
  ASSERT_EQ(secret.size(), 32u);
  ASSERT_EQ(Skinwright({"trust", "add", exe, key}).exitCode, 0);

  const std::string launcher = ReadFile(exe);
  const auto publicKey = engine::ParsePublicKeyText(publicText);
  ASSERT_TRUE(publicKey);
  // The key is stored as raw bytes, not as hex text. Finding it also shows that this kind of
  // search works, which gives the two negative checks below their meaning.
  EXPECT_NE(launcher.find(std::string(publicKey->begin(), publicKey->end())), std::string::npos);
  EXPECT_EQ(launcher.find(secret), std::string::npos);
  EXPECT_EQ(launcher.find("PRIVATE KEY"), std::string::npos);
}

TEST_F(TrustCommandsTest, WhatIsNotAnEd25519KeyIsRefusedAndNothingIsWritten) {
  const std::string trusted = MakeKey(dir / "trusted.pem");
  // One key is stored beforehand, so a refused command that dropped or replaced the list would
  // change the file.
  ASSERT_EQ(Skinwright({"trust", "add", exe, trusted}).exitCode, 0);
  Shell("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out \"$1\"",
        {dir / "ec.pem"});
  WriteFile(dir / "notes.txt", "my signing key is in the safe\n");
  const std::string untrusted = MakeKey(dir / "untrusted.pem");
  const std::string before = ReadFile(exe);

  // Each case fails for its own reason: substr(1) cuts 64 digits to 63, the key to remove is well
  // formed but not in the list, and the last case names a text file as the launcher.
  const struct {
    std::vector<std::string> command;
    std::string message;
  } refused[] = {
      {{"add", exe, "garbage"},
       "\"garbage\" is neither a public key (64 hexadecimal digits) nor a key file"},
      {{"add", exe, trusted.substr(1)},
       "the key " + trusted.substr(1) + " is 63 hexadecimal digits long; a public key is 64"},
      {{"add", exe, dir / "notes.txt"},
       (dir / "notes.txt").string() + " holds no PEM public or private key"},
      {{"add", exe, dir / "ec.pem"},
       (dir / "ec.pem").string() + " holds a key of type EC; only Ed25519 keys sign update lists"},
      {{"remove", exe, untrusted},
       exe.string() + " does not trust " + untrusted + "; skinwright trust list " + exe.string() +
           " shows the keys it trusts"},
      {{"add", dir / "notes.txt", trusted}, "notes.txt"},
  };
  for (const auto& c : refused) {
    std::vector<std::string> args = {"trust"};
    args.insert(args.end(), c.command.begin(), c.command.end());
    const auto result = Skinwright(args);
    EXPECT_EQ(result.exitCode, 1) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  // Compares the whole file byte for byte, once after all the refusals.
  EXPECT_EQ(ReadFile(exe), before);

  // A resource the launcher cannot read is named, with the way out.
  WriteFile(dir / "cut.bin", std::string(33, 'k'));
  // 33 bytes are one key of 32 and one byte over. The general resource command stores them without
  // complaint, so the damage is met only when the list is read.
  ASSERT_EQ(
      Skinwright({"resource", "put", exe, "rcdata", "trusted-keys", dir / "cut.bin"}).exitCode, 0);
  const auto damaged = Skinwright({"trust", "list", exe});
  EXPECT_EQ(damaged.exitCode, 1);
  EXPECT_NE(damaged.err.find("the resource \"trusted-keys\" is 33 bytes long; it holds 1 to 64 "
                             "keys of 32 bytes; remove it with: skinwright resource remove " +
                             exe.string() + " rcdata trusted-keys"),
            std::string::npos)
      << damaged.err;
}

}  // namespace
