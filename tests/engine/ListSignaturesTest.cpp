// files.xml.sig read as the launcher reads it, and verified against signatures made by our
// signer and by the openssl command line, as operators are told to make them.

#include "engine/formats/ListSignatures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "engine/formats/ListVerification.h"
#include "engine/formats/SigningKey.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

namespace engine {
namespace {

using testing_support::RunProcess;
using testing_support::WriteFile;

// Views the string's bytes without copying them, so the string must outlive the span. A temporary
// argument lasts to the end of the full expression, which covers a call made in the same
// statement.
std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Runs a shell script with positional arguments ($1, ...); its standard output.
std::string Shell(const std::string& script, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment = {}) {
  std::vector<std::string> argv = {"env"};
  argv.insert(argv.end(), environment.begin(), environment.end());
  // -e ends the script at a failing command. The word after the script becomes $0; without "sh"
  // there the first argument would take that place and $1 would hold the second.
  argv.insert(argv.end(), {"/bin/sh", "-ec", script, "sh"});
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const auto result = RunProcess(argv);
  EXPECT_EQ(result.exitCode, 0) << script << "\n" << result.err;
  return result.out;
}

std::vector<SignatureLine> Read(const std::string& text) {
  // A refused file fails the test here and yields no lines. A malformed line is no refusal: the
  // tests below expect it to be left out without an error.
  auto lines = ReadListSignatures(Bytes(text));
  EXPECT_TRUE(lines) << lines.Error();
  return lines ? lines.Value() : std::vector<SignatureLine>{};
}

// Gives each test its own directory with the list and a new signing key of ours. A fatal failure
// in SetUp skips the test body, so the tests use `ours` without a null check.
class ListSignaturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(listFile, list);
    auto key = WriteNewSigningKey(dir / "ours.pem");
    ASSERT_TRUE(key) << key.Error();
    auto read = SigningKey::ReadFile(dir / "ours.pem");
    ASSERT_TRUE(read) << read.Error();
    ours = std::make_unique<SigningKey>(std::move(read.Value()));
  }

  // The line our signer writes for these bytes.
  std::string OurLine(const std::string& bytes) const {
    return FormatSignatureLine({ours->Public(), ours->Sign(Bytes(bytes))});
  }

  // A key made by `openssl genpkey`, its public key as the README's commands print it, and the
  // README's signature line for the list.
  struct CommandLineKey {
    std::filesystem::path file;
    std::string publicText;
    std::string line;
  };
  CommandLineKey MakeCommandLineKey(const std::string& name) const {
    CommandLineKey made{dir / name, "", ""};
    Shell("openssl genpkey -algorithm ed25519 -out \"$1\"", {made.file});
    // The DER form of an Ed25519 public key ends with the 32 raw key bytes. tail keeps those, and
    // xxd prints them as 64 lowercase digits, on one line because of -c 64.
    made.publicText = Shell(
        "openssl pkey -in \"$1\" -pubout -outform DER | tail -c 32 | xxd -p -c 64", {made.file});
    if (!made.publicText.empty() && made.publicText.back() == '\n') {
      made.publicText.pop_back();
    }
    // -rawin hands openssl the file's bytes rather than a digest, as Ed25519 needs. $(...) drops
    // xxd's newline and printf adds a single LF, so the line can equal our signer's byte for byte.
    made.line = Shell(
        "printf 'ed25519 %s %s\\n' \"$PUB\" "
        "\"$(openssl pkeyutl -sign -rawin -inkey \"$1\" -in \"$2\" | xxd -p -c 128)\"",
        {made.file, listFile}, {"PUB=" + made.publicText});
    return made;
  }

  testing_support::TempDir dir;
  // One CRLF among LF line ends: a conversion anywhere between this string and its file would
  // change the signed bytes, and the two signers would disagree.
  const std::string list =
      "<?xml version=\"1.0\"?>\r\n<files timestamp=\"0x41d9\">\n"
      "  <file path=\"bin\\client\" hash=\"0123456789abcdef0123456789abcdef\" size=\"12\"/>\n"
      "</files>\n";
  const std::filesystem::path listFile = dir / "files.xml";
  std::unique_ptr<SigningKey> ours;
};

TEST_F(ListSignaturesTest, OurSignerAndTheOpenSslCommandLineAgree) {
  const auto cli = MakeCommandLineKey("cli.pem");
  // A pipeline's exit code is that of its last command, so Shell does not notice openssl failing
  // ahead of tail and xxd. The length shows it: 32 bytes make 64 digits.
  ASSERT_EQ(cli.publicText.size(), 64u);
  // The public key, from the private key file and from the public key file openssl writes.
  Shell("openssl pkey -in \"$1\" -pubout -out \"$2\"", {cli.file, dir / "cli-public.pem"});
  for (const auto& file : {cli.file, dir / "cli-public.pem"}) {
    const auto key = ReadPublicKeyFile(file);
    ASSERT_TRUE(key) << key.Error();
    EXPECT_EQ(PublicKeyText(key.Value()), cli.publicText) << file;
  }
  // Ed25519 signatures are deterministic: our signer writes the README's line byte for byte.
  const auto signer = SigningKey::ReadFile(cli.file);
  ASSERT_TRUE(signer) << signer.Error();
  EXPECT_EQ(FormatSignatureLine({signer->Public(), signer->Sign(Bytes(list))}), cli.line);

  // And openssl accepts what our own key signed.
  const Signature signature = ours->Sign(Bytes(list));
  // openssl takes the signature as raw bytes here, not as the hex of a signature line.
  WriteFile(dir / "ours.sig", std::string(signature.begin(), signature.end()));
  Shell("openssl pkey -in \"$1\" -pubout -out \"$2\"", {dir / "ours.pem", dir / "ours-public.pem"});
  const auto verified =
      RunProcess({"openssl", "pkeyutl", "-verify", "-rawin", "-pubin", "-inkey",
                  dir / "ours-public.pem", "-in", listFile, "-sigfile", dir / "ours.sig"});
  EXPECT_EQ(verified.exitCode, 0) << verified.out << verified.err;
}

// The two refusals differ in what was read: NoTrustedKey when no well-formed line carries a
// trusted key, NotVerified when such a line is there but none that was checked fits the list's
// bytes.
TEST_F(ListSignaturesTest, ATrustedKeyMustHaveSignedTheExactBytes) {
  const auto cli = MakeCommandLineKey("cli.pem");
  const PublicKey oursKey = ours->Public();
  const PublicKey cliKey = *ParsePublicKeyText(cli.publicText);
  const std::string good = OurLine(list);
  // Well formed and by the trusted key, but signed over one byte more, so verification alone can
  // reject it.
  const std::string wrong = OurLine(list + " ");
  std::string upper = good;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // Carries our trusted key and a signature of the right length, so the algorithm's name alone
  // sets it apart. The expected NoTrustedKey shows that the line is dropped on reading; one that
  // was read and failed would give NotVerified.
  const std::string ecdsa =
      "ecdsa-p256 " + PublicKeyText(oursKey) + " " + std::string(128, 'a') + "\n";
  const std::string withCrLf = good.substr(0, good.size() - 1) + "\r\n";
  std::string flipped = list;
  // Byte 40 is the quote that opens the timestamp's value: 0x22 becomes 0x23, and the length stays
  // the same.
  flipped[40] ^= 0x01;
  // Distinct lines by our key that do not verify, more than the reader checks.
  std::string manyWrong;
  // The <= makes one line more than the limit, and the suffix makes every signature different, so
  // the good line appended in the table lies beyond the last check.
  for (std::size_t i = 0; i <= kMaxSignatureChecks; ++i) {
    manyWrong += OurLine(list + std::to_string(i));
  }
  // A repeated line is checked once, so repeats cannot crowd out the line that verifies.
  std::string repeatedWrong;
  for (std::size_t i = 0; i < 3 * kMaxSignatureChecks; ++i) {
    repeatedWrong += wrong;
  }

  using Outcome = Expected<PublicKey, SignatureRefusal>;
  const Outcome byOurs = oursKey;
  const Outcome byCli = cliKey;
  const Outcome noTrustedKey = MakeUnexpected(SignatureRefusal::NoTrustedKey);
  const Outcome notVerified = MakeUnexpected(SignatureRefusal::NotVerified);
  const struct {
    const char* what;
    std::string signatures;
    std::vector<PublicKey> trusted;
    const std::string& listBytes;
    const Outcome& outcome;
  } cases[] = {
      {"our signer", good, {oursKey}, list, byOurs},
      {"the openssl command line", cli.line, {cliKey}, list, byCli},
      {"CRLF line ends", withCrLf + withCrLf, {oursKey}, list, byOurs},
      {"blank lines around", "\n\r\n" + good + "\n\n", {oursKey}, list, byOurs},
      {"last line without LF", good.substr(0, good.size() - 1), {oursKey}, list, byOurs},
      {"an ecdsa line, then ours", ecdsa + good, {oursKey}, list, byOurs},
      {"an ecdsa line only", ecdsa, {oursKey}, list, noTrustedKey},
      {"uppercase hex is malformed", upper, {oursKey}, list, noTrustedKey},
      {"two lines, the first does not verify", wrong + good, {oursKey}, list, byOurs},
      {"two lines, the second does not verify", good + wrong, {oursKey}, list, byOurs},
      {"two keys, the second trusted", cli.line + good, {oursKey}, list, byOurs},
      {"two keys, both trusted", good + cli.line, {cliKey, oursKey}, list, byOurs},
      {"an untrusted key", good, {cliKey}, list, noTrustedKey},
      {"a trusted key that signed other bytes", wrong, {oursKey}, list, notVerified},
      {"one flipped byte of the list", good + cli.line, {cliKey, oursKey}, flipped, notVerified},
      {"an empty file", "", {oursKey}, list, noTrustedKey},
      {"more wrong lines than are checked", manyWrong + good, {oursKey}, list, notVerified},
      {"one wrong line repeated, then ours", repeatedWrong + good, {oursKey}, list, byOurs},
  };
  for (const auto& c : cases) {
    const auto lines = Read(c.signatures);
    const auto outcome = VerifyListSignatures(Bytes(c.listBytes), lines, c.trusted);
    // Fatal, because the lines below read Value() or Error() and must ask for the side that is
    // there.
    ASSERT_EQ(outcome.HasValue(), c.outcome.HasValue()) << c.what;
    if (outcome) {
      // With both keys trusted, the order of the lines decides, not that of the trusted keys: our
      // line comes first in the file, our key second in the trusted list, and ours is the key
      // returned.
      EXPECT_EQ(outcome.Value(), c.outcome.Value()) << c.what;
    } else {
      EXPECT_EQ(outcome.Error(), c.outcome.Error()) << c.what;
    }
  }
}

TEST(ListSignatures, OnlyExactEd25519LinesAreRead) {
  SignatureLine line;
  // The key's bytes rise from 0 to 217 and the signature's fall from 255 to 66, none repeated, so
  // a shifted or swapped byte shows in the comparison below.
  for (std::size_t i = 0; i < line.key.size(); ++i) {
    line.key[i] = static_cast<std::uint8_t>(i * 7);
  }
  for (std::size_t i = 0; i < line.signature.size(); ++i) {
    line.signature[i] = static_cast<std::uint8_t>(255 - i * 3);
  }
  const std::string text = FormatSignatureLine(line);
  ASSERT_EQ(text.size(), 7 + 1 + 64 + 1 + 128 + 1u);
  const std::string body = text.substr(0, text.size() - 1);
  const std::string key = text.substr(8, 64);
  const std::string signature = text.substr(73, 128);

  // A count of 0 is still a successful read. A lone CR ends no line, so both copies in that case
  // run together up to the LF and neither is read.
  const struct {
    const char* what;
    std::string file;
    std::size_t lines;
  } cases[] = {
      {"as written", text, 1},
      {"twice", text + text, 2},
      {"a space before", " " + text, 0},
      {"a space after", body + " \n", 0},
      {"two spaces between", "ed25519  " + key + " " + signature + "\n", 0},
      {"a tab between", "ed25519\t" + key + " " + signature + "\n", 0},
      {"the algorithm in capitals", "ED25519 " + key + " " + signature + "\n", 0},
      {"a key of 63 digits", "ed25519 " + key.substr(1) + " " + signature + "\n", 0},
      {"a signature of 130 digits", body + "00\n", 0},
      {"no signature", "ed25519 " + key + "\n", 0},
      {"a digit that is not hex", "ed25519 g" + key.substr(1) + " " + signature + "\n", 0},
      {"two CRs before the LF", body + "\r\r\n", 0},
      {"a lone CR as line end", body + "\r" + text, 0},
      {"a NUL inside", body.substr(0, 20) + '\0' + body.substr(21) + "\n", 0},
      {"cut short", text.substr(0, 150), 0},
  };
  for (const auto& c : cases) {
    const auto lines = Read(c.file);
    EXPECT_EQ(lines.size(), c.lines) << c.what;
    for (const auto& read : lines) {
      EXPECT_EQ(read, line) << c.what;
    }
  }
}

TEST(ListSignatures, AFileOver64KiBIsRefused) {
  SignatureLine line;
  line.key[0] = 1;
  const std::string text = FormatSignatureLine(line);
  // The line takes 202 bytes, so 65334 LFs go before it. Blank lines are skipped, and a line that
  // ends exactly at the cap is still read.
  std::string atCap = std::string(kMaxSignatureFileBytes - text.size(), '\n') + text;
  ASSERT_EQ(atCap.size(), 64u * 1024);
  EXPECT_EQ(Read(atCap).size(), 1u);
  const auto over = ReadListSignatures(Bytes(atCap + "\n"));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.Error(), "the signature file is 65537 bytes long; it may be at most 65536");
}

}  // namespace
}  // namespace engine
