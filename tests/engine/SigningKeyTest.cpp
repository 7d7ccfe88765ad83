// Signing keys: made by launcher-publish keygen, read from PEM files as openssl writes them, and
// written as text the way signature files and skinwright show them.

#include "engine/formats/SigningKey.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/RunProcess.h"
#include "support/TempDir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::WriteFile;

void Openssl(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "openssl");
  const auto result = RunProcess(arguments);
  ASSERT_EQ(result.exitCode, 0) << result.err;
}

// The raw public key as the README has operators print it.
std::string CommandLinePublicKey(const fs::path& privateKey) {
  const auto result = RunProcess(
      {"/bin/sh", "-ec", "openssl pkey -in \"$1\" -pubout -outform DER | tail -c 32 | xxd -p -c 64",
       "sh", privateKey});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return result.out.substr(0, 64);
}

TEST(SigningKey, KeygenWritesAKeyOnlyItsOwnerCanReadAndNeverReplacesAFile) {
  testing_support::TempDir dir;
  const fs::path file = dir / "publisher.pem";
  // Even with a umask that lets everyone read new files, the key is created private.
  const mode_t previous = ::umask(0);
  const auto key = WriteNewSigningKey(file);
  ::umask(previous);
  ASSERT_TRUE(key) << key.Error();
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  const std::string written = ReadFile(file);
  EXPECT_EQ(written.rfind("-----BEGIN PRIVATE KEY-----\n", 0), 0u) << written;
  EXPECT_EQ(CommandLinePublicKey(file), PublicKeyText(key.Value()));

  const auto again = WriteNewSigningKey(file);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.Error(), file.string() +
                               " exists already; a new key never replaces a file (choose another "
                               "name, or move the old key away first)");
  EXPECT_EQ(ReadFile(file), written);
  // Nor is a link followed to replace what it points at.
  fs::create_symlink(dir / "elsewhere.pem", dir / "link.pem");
  EXPECT_FALSE(WriteNewSigningKey(dir / "link.pem"));
  EXPECT_FALSE(fs::exists(dir / "elsewhere.pem"));

  const auto nowhere = WriteNewSigningKey(dir / "missing" / "key.pem");
  ASSERT_FALSE(nowhere);
  EXPECT_NE(nowhere.Error().find((dir / "missing" / "key.pem").string()), std::string::npos);
}

TEST(SigningKey, KeyFilesGiveTheirPublicHalfOrSayWhatIsWrong) {
  testing_support::TempDir dir;
  const fs::path ours = dir / "ours.pem";
  const auto oursKey = WriteNewSigningKey(ours);
  ASSERT_TRUE(oursKey);
  Openssl({"genpkey", "-algorithm", "ed25519", "-out", dir / "cli.pem"});
  Openssl({"pkey", "-in", dir / "cli.pem", "-pubout", "-out", dir / "cli-public.pem"});
  Openssl({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out",
           dir / "ec.pem"});
  Openssl({"genpkey", "-algorithm", "ed448", "-out", dir / "ed448.pem"});
  Openssl({"genpkey", "-algorithm", "ed25519", "-aes-256-cbc", "-pass", "pass:secret", "-out",
           dir / "encrypted.pem"});
  WriteFile(dir / "garbage.pem",
            "-----BEGIN PUBLIC KEY-----\nnot base64\n-----END PUBLIC KEY-----\n");
  WriteFile(dir / "huge.pem", std::string(kMaxKeyFileBytes + 1, '\n') + ReadFile(ours));
  const std::string cliText = CommandLinePublicKey(dir / "cli.pem");
  const std::string oursText = PublicKeyText(oursKey.Value());

  const struct {
    fs::path file;
    std::string publicKey;     // when the file gives one
    std::string publicError;   // what ReadPublicKeyFile says otherwise
    std::string signingError;  // what SigningKey::ReadFile says, when it refuses the file
  } cases[] = {
      {ours, oursText, "", ""},
      {dir / "cli.pem", cliText, "", ""},
      {dir / "cli-public.pem", cliText, "", "holds a public key; signing needs the private key"},
      {dir / "ec.pem", "", "holds a key of type EC; only Ed25519 keys sign update lists",
       "holds a key of type EC"},
      {dir / "ed448.pem", "", "holds a key of type ED448", "holds a key of type ED448"},
      {dir / "encrypted.pem", "", "is protected by a passphrase", "is protected by a passphrase"},
      {dir / "garbage.pem", "", "holds no PEM public or private key", "holds no PEM private key"},
      {dir / "huge.pem", "", "is larger than a key file can be (64 KiB)", "is larger than"},
      {dir / "absent.pem", "", "cannot open", "cannot open"},
      {dir.Path(), "", "is not a regular file", "is not a regular file"},
  };
  for (const auto& c : cases) {
    const auto publicKey = ReadPublicKeyFile(c.file);
    const auto signing = SigningKey::ReadFile(c.file);
    if (!c.publicKey.empty()) {
      ASSERT_TRUE(publicKey) << c.file << ": " << publicKey.Error();
      EXPECT_EQ(PublicKeyText(publicKey.Value()), c.publicKey) << c.file;
    } else {
      ASSERT_FALSE(publicKey) << c.file;
      EXPECT_NE(publicKey.Error().find(c.file.string()), std::string::npos) << publicKey.Error();
      EXPECT_NE(publicKey.Error().find(c.publicError), std::string::npos) << publicKey.Error();
    }
    if (c.signingError.empty()) {
      ASSERT_TRUE(signing) << c.file << ": " << signing.Error();
      EXPECT_EQ(PublicKeyText(signing->Public()), c.publicKey) << c.file;
    } else {
      ASSERT_FALSE(signing) << c.file;
      EXPECT_NE(signing.Error().find(c.file.string()), std::string::npos) << signing.Error();
      EXPECT_NE(signing.Error().find(c.signingError), std::string::npos) << signing.Error();
    }
  }
}

TEST(SigningKey, PublicKeyTextIsExactly64LowercaseHexDigits) {
  PublicKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) {
    key[i] = static_cast<std::uint8_t>(0xF0 + i);
  }
  const std::string text = PublicKeyText(key);
  EXPECT_EQ(text, "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff000102030405060708090a0b0c0d0e0f");
  EXPECT_EQ(ParsePublicKeyText(text), key);
  for (const std::string& refused :
       {text.substr(1), text + "0", "F" + text.substr(1), " " + text.substr(1),
        text.substr(0, 63) + "g", std::string()}) {
    EXPECT_FALSE(ParsePublicKeyText(refused)) << refused;
  }
}

}  // namespace
}  // namespace engine
