// launcher-publish signing its list, run as the operator runs it: keys from its own keygen and
// from openssl, files.xml.sig checked by the launcher's verification and by openssl, and the
// republish rules that let a player who fetched the previous list still verify it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <sstream>

#include "LauncherImage.h"
#include "engine/formats/ListSignatures.h"
#include "engine/formats/ListVerification.h"
#include "engine/formats/PublicKey.h"
#include "engine/formats/Sha256.h"
#include "engine/formats/SigningKey.h"
#include "engine/formats/UpdateList.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using engine::SignatureLine;
using testing_support::ProcessResult;
using testing_support::RandomBytes;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::TempDir;
using testing_support::WriteFile;

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Lines come back in file order, which the tests rely on when they compare the whole vector or its
// front. A file that does not parse is recorded as a failure and gives an empty vector, so a
// caller that indexes the result asserts its size first.
std::vector<SignatureLine> SignatureLines(const fs::path& out) {
  const std::string text = ReadFile(out / "files.xml.sig");
  auto lines = engine::ReadListSignatures(Bytes(text));
  // This has to be EXPECT: the ASSERT macros return without a value, which a function returning a
  // vector cannot do.
  EXPECT_TRUE(lines.HasValue());
  return lines ? lines.Value() : std::vector<SignatureLine>{};
}

// Whether the line's own key signed exactly `list`, as the launcher checks it.
bool Verifies(const std::string& list, const SignatureLine& line) {
  // One signature and one key go in, so a success can come from this line alone and never from a
  // neighbour in the file.
  return engine::VerifyListSignatures(Bytes(list), std::span(&line, 1), std::span(&line.key, 1))
      .HasValue();
}

// openssl's verdict on a line, from its raw key and signature alone.
bool OpensslVerifies(const TempDir& dir, const fs::path& list, const SignatureLine& line) {
  // The DER form of an Ed25519 public key is this fixed prefix and the 32 raw bytes.
  std::string der("\x30\x2a\x30\x05\x06\x03\x2b\x65\x70\x03\x21\x00", 12);
  // The prefix above is given its length because its last byte is zero, where a plain C string
  // would end. With the key appended the file has 12 + 32 = 44 bytes.
  der.append(line.key.begin(), line.key.end());
  // Both files are overwritten by each call, so one folder serves a whole loop over lines.
  WriteFile(dir / "line.der", der);
  WriteFile(dir / "line.sig", std::string(line.signature.begin(), line.signature.end()));
  // With -rawin openssl takes the list itself as the message and not as a ready digest, which is
  // what Ed25519 signs.
  const auto result =
      RunProcess({"openssl", "pkeyutl", "-verify", "-pubin", "-keyform", "DER", "-inkey",
                  dir / "line.der", "-rawin", "-in", list, "-sigfile", dir / "line.sig"});
  return result.exitCode == 0;
}

// The line the tool is expected to write, computed here from the same key file. Comparing it byte
// for byte works because Ed25519 is deterministic: the same key and the same text give the same
// signature every time.
SignatureLine Signed(const fs::path& key, const std::string& list) {
  const auto signingKey = engine::SigningKey::ReadFile(key);
  EXPECT_TRUE(signingKey.HasValue());
  return SignatureLine{signingKey->Public(), signingKey->Sign(Bytes(list))};
}

// Identity of a file on disk: rewriting it (even with equal bytes) changes it.
std::pair<ino_t, std::int64_t> Identity(const fs::path& file) {
  // A file replaced by rename gets another inode, and one written in place gets another
  // modification time, so the pair catches both ways of rewriting.
  struct stat info {};
  EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
  // Seconds and nanoseconds are joined into one 64-bit number: 2 s and 5 ns give 2000000005.
  return {info.st_ino, info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
}

// On a list that does not parse the caller gets an empty ParsedList, so its own checks fail as
// well instead of reading a missing value.
engine::ParsedList ParseList(const std::string& list) {
  auto parsed = engine::ParseUpdateList(list);
  EXPECT_TRUE(parsed.HasValue());
  return parsed ? parsed.Value() : engine::ParsedList{};
}

// Whole seconds since the Unix epoch, rounded down, the unit in which the tests compare a list's
// expiry.
std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

TEST(PublishKeygen, WritesAPrivateKeyOpensslReadsAndNeverReplacesAFile) {
  TempDir dir;
  const fs::path key = dir / "publisher.pem";
  const auto made = RunProcess({LAUNCHER_PUBLISH_EXE, "keygen", key});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  // The output is the public key as 64 hex digits and a newline, nothing more.
  ASSERT_EQ(made.out.size(), 65u) << made.out;
  EXPECT_TRUE(engine::ParsePublicKeyText(made.out.substr(0, 64)));
  struct stat status {};
  ASSERT_EQ(::stat(key.c_str(), &status), 0);
  // The mask 07777 keeps the set-id and sticky bits too, so the mode must be exactly read and
  // write for the owner.
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  // The raw key is the last 32 bytes of the DER form, hence tail. xxd gets -c 64 so that the 64
  // digits stay on one line and the result can equal the tool's output, newline included.
  const auto openssl = RunProcess(
      {"/bin/sh", "-ec", "openssl pkey -in \"$1\" -pubout -outform DER | tail -c 32 | xxd -p -c 64",
       "sh", key});
  ASSERT_EQ(openssl.exitCode, 0) << openssl.err;
  EXPECT_EQ(openssl.out, made.out);

  const std::string written = ReadFile(key);
  // The second run names the same path. It has to fail and leave the old key's bytes alone, since
  // a replaced private key could not be recovered.
  const auto again = RunProcess({LAUNCHER_PUBLISH_EXE, "keygen", key});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.err.find(key.string() + " exists already"), std::string::npos) << again.err;
  EXPECT_EQ(ReadFile(key), written);
}

// A client folder with two files and two private keys, one from each program. Nothing is published
// in SetUp, so each test makes its own first list and knows what it replaces.
class SignedPublishTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(client / "data");
    WriteFile(client / "a.dat", "alpha");
    WriteFile(client / "data/b.dat", RandomBytes(70000, 3));
    // A failed ASSERT in SetUp keeps the test body from running, so no test starts without its
    // keys.
    ASSERT_EQ(RunProcess({LAUNCHER_PUBLISH_EXE, "keygen", one}).exitCode, 0);
    ASSERT_EQ(RunProcess({"openssl", "genpkey", "-algorithm", "ed25519", "-out", two}).exitCode, 0);
  }

  // The tool on the client and output folders with `extra`; the test stops unless it succeeds.
  ProcessResult Publish(std::vector<std::string> extra) {
    // The two folders are positional and come first; the options under test follow.
    std::vector<std::string> args = {LAUNCHER_PUBLISH_EXE, client.string(), out.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    auto result = RunProcess(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result;
  }
  // Read afresh on each call. A test that needs the list of an earlier publish must store it
  // before publishing again.
  std::string List() const { return ReadFile(out / "files.xml"); }

  // Declared first because members are initialised in declaration order and the paths below are
  // built from it.
  TempDir dir;
  fs::path client = dir / "client";
  fs::path out = dir / "out";
  fs::path one = dir / "one.pem";  // written by launcher-publish keygen
  fs::path two = dir / "two.pem";  // written by openssl
};

TEST_F(SignedPublishTest, EveryKeySignsTheListOnceAndOpensslAgrees) {
  // Key one is given twice. Three options must still give two lines, in the order in which the
  // keys are first named.
  Publish({"--sign-key", one, "--sign-key", two, "--sign-key", one});
  const std::string list = List();
  const std::string text = ReadFile(out / "files.xml.sig");
  EXPECT_EQ(text.find('\r'), std::string::npos);
  const auto lines = SignatureLines(out);
  ASSERT_EQ(lines.size(), 2u) << text;
  EXPECT_EQ(lines[0], Signed(one, list));
  EXPECT_EQ(lines[1], Signed(two, list));
  // Comparing the whole text shows that the file holds the two lines and nothing else, neither a
  // header nor a blank line.
  EXPECT_EQ(text, engine::FormatSignatureLine(lines[0]) + engine::FormatSignatureLine(lines[1]));
  for (const auto& line : lines) {
    EXPECT_TRUE(Verifies(list, line));
    EXPECT_TRUE(OpensslVerifies(dir, out / "files.xml", line));
    // A single added space must break the signature, which shows that it covers the exact bytes of
    // the list.
    EXPECT_FALSE(Verifies(list + " ", line));
  }
}

TEST_F(SignedPublishTest, EveryEntryCarriesTheSha256OfItsContents) {
  const auto trusted = engine::SigningKey::ReadFile(one);
  ASSERT_TRUE(trusted.HasValue());
  // The launcher image carries the public half of key one, the key that signs the list below.
  WriteFile(client / "launcher",
            LauncherImage(std::nullopt, engine::EncodeTrustedKeys(std::vector{trusted->Public()})));
  Publish({"--self", "launcher", "--sign-key", one});
  // The expected digests come from sha256sum, not from the engine's own hashing. Changing into the
  // folder makes the printed names relative, like those in the list.
  const auto sums = RunProcess(
      {"/bin/sh", "-ec", "cd \"$1\" && sha256sum launcher a.dat data/b.dat", "sh", client});
  ASSERT_EQ(sums.exitCode, 0) << sums.err;
  std::map<std::string, std::string> expected;  // "\"-separated name: digest
  std::istringstream lines(sums.out);
  // Each output line is read as two words, digest and name, so the names used here must not
  // contain spaces.
  for (std::string digest, name; lines >> digest >> name;) {
    // The list separates folders with a backslash: data/b.dat is looked up as data\b.dat.
    std::replace(name.begin(), name.end(), '/', '\\');
    expected[name] = digest;
  }
  ASSERT_EQ(expected.size(), 3u);
  const auto parsed = ParseList(List());
  ASSERT_TRUE(parsed.list.self && parsed.list.self->sha256);
  EXPECT_EQ(engine::HexDigest(*parsed.list.self->sha256), expected["launcher"]);
  // The launcher has its own self entry and is not repeated among the files, so three published
  // files leave two here.
  ASSERT_EQ(parsed.files.size(), 2u);
  for (const auto& file : parsed.files) {
    const std::string name(file.path.begin(), file.path.end());  // ASCII names
    ASSERT_TRUE(file.sha256) << name;
    // A name that was not expected would look up an empty digest and fail this comparison.
    EXPECT_EQ(engine::HexDigest(*file.sha256), expected[name]) << name;
  }
}

TEST_F(SignedPublishTest, RepublishKeepsThePreviousListsSignaturesAndNoOlderOnes) {
  Publish({"--sign-key", one});
  const std::string first = List();
  WriteFile(client / "a.dat", "alpha, second");
  Publish({"--sign-key", one});
  const std::string second = List();
  // The new list's line comes first, followed by the line that signed the list just replaced.
  EXPECT_EQ(SignatureLines(out),
            (std::vector<SignatureLine>{Signed(one, second), Signed(one, first)}));

  // Lines that do not verify the list being replaced go: the first list's line, and another
  // key's line over that list.
  WriteFile(out / "files.xml.sig",
            ReadFile(out / "files.xml.sig") + engine::FormatSignatureLine(Signed(two, first)));
  // The signature file now holds three lines: key one over the second list, key one over the
  // first, and key two over the first. The next publish replaces the second list, so only the
  // first of them may stay behind the new line.
  WriteFile(client / "a.dat", "alpha, third");
  Publish({"--sign-key", one});
  const std::string third = List();
  EXPECT_EQ(SignatureLines(out),
            (std::vector<SignatureLine>{Signed(one, third), Signed(one, second)}));

  // Unchanged files and keys: neither file is written again.
  const auto listIdentity = Identity(out / "files.xml");
  const auto signaturesIdentity = Identity(out / "files.xml.sig");
  const std::string signatures = ReadFile(out / "files.xml.sig");
  Publish({"--sign-key", one});
  EXPECT_EQ(Identity(out / "files.xml"), listIdentity);
  EXPECT_EQ(Identity(out / "files.xml.sig"), signaturesIdentity);
  EXPECT_EQ(ReadFile(out / "files.xml.sig"), signatures);

  // Other keys for the same list: the signatures are rewritten, the list is not.
  Publish({"--sign-key", two});
  EXPECT_EQ(Identity(out / "files.xml"), listIdentity);
  // Before this publish the file held key one's lines over the third and the second list. Its line
  // over the third is replaced by key two's, as the list is now signed with that key alone, while
  // the line over the second, the list before it, stays.
  EXPECT_EQ(SignatureLines(out),
            (std::vector<SignatureLine>{Signed(two, third), Signed(one, second)}));
}

// A player may fetch between the two renames. With the signatures first, the old list is still
// covered by the line kept for it; with the list first, a new list would stand beside signatures
// that do not cover it.
TEST_F(SignedPublishTest, TheSignaturesAreRenamedIntoPlaceBeforeTheList) {
  Publish({"--sign-key", one});
  WriteFile(client / "a.dat", "alpha, changed");
  const fs::path trace = dir / "trace";
  // strace logs only the rename calls, follows child processes with -f, and writes to a file of
  // its own so that the tool's error output stays readable.
  const auto traced =
      RunProcess({"strace", "-f", "-qq", "-e", "trace=rename,renameat,renameat2", "-o", trace,
                  LAUNCHER_PUBLISH_EXE, client, out, "--sign-key", one});
  // Some environments, such as locked-down containers, forbid tracing. That says nothing about the
  // tool, so the test is skipped.
  if (traced.exitCode != 0 && traced.err.find("ptrace") != std::string::npos) {
    GTEST_SKIP() << "strace cannot trace here: " << traced.err;
  }
  ASSERT_EQ(traced.exitCode, 0) << traced.err;
  const std::string renames = ReadFile(trace);
  // The trace is searched for resolved paths, so any symbolic link in the temporary folder's own
  // path has to be resolved here too.
  const fs::path served = fs::canonical(out);
  // The comma before the quoted path picks the destination of a rename, not its source. The quote
  // that ends the path keeps files.xml from matching files.xml.sig.
  const auto signatures = renames.find(", \"" + (served / "files.xml.sig").string() + "\")");
  const auto list = renames.find(", \"" + (served / "files.xml").string() + "\")");
  ASSERT_NE(signatures, std::string::npos) << renames;
  ASSERT_NE(list, std::string::npos) << renames;
  // The trace is written in the order of the calls, so a smaller offset means an earlier rename.
  EXPECT_LT(signatures, list) << renames;
}

// With --expires the list expires DAYS after each publish, even when the files did not change;
// such a republish keeps the timestamp, so players' launchers skip the full check.
TEST_F(SignedPublishTest, ExpiryMovesWithEveryPublishThatSetsIt) {
  // This first list has no expiry. Its timestamp is the one that the three republishes below must
  // keep.
  Publish({"--sign-key", one});
  const auto timestamp = ParseList(List()).list.timestamp;
  const struct {
    std::vector<std::string> extra;
    std::optional<std::int64_t> days;  // nothing: the list never expires
  } steps[] = {
      {{"--expires", "1"}, 1},
      {{"--expires", "30"}, 30},
      {{}, std::nullopt},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.days ? *step.days : 0);
    const std::string previous = List();
    auto args = step.extra;
    args.insert(args.end(), {"--sign-key", one});
    // The tool reads the clock somewhere between these two readings, so the expiry must lie
    // between both plus the days: for 30 days, 2592000 seconds later.
    const auto before = Now();
    Publish(args);
    const auto after = Now();
    const std::string list = List();
    const auto parsed = ParseList(list);
    EXPECT_EQ(parsed.list.timestamp, timestamp);
    ASSERT_EQ(parsed.list.expires.has_value(), step.days.has_value()) << list;
    if (step.days) {
      EXPECT_GE(*parsed.list.expires, before + 86400 * *step.days);
      EXPECT_LE(*parsed.list.expires, after + 86400 * *step.days);
    }
    // Each step changes the expiry and with it the list's bytes, so a new signature is needed
    // every time. Only the line of the list directly before is kept, so there are two lines after
    // each step.
    EXPECT_EQ(SignatureLines(out),
              (std::vector<SignatureLine>{Signed(one, list), Signed(one, previous)}));
  }
}

TEST_F(SignedPublishTest, TheExpiryIsPrintedAsADateInUtc) {
  const auto result = Publish({"--sign-key", one, "--expires", "30"});
  const auto expires = ParseList(List()).list.expires;
  ASSERT_TRUE(expires);
  const std::time_t time = static_cast<std::time_t>(*expires);
  std::tm parts{};
  // gmtime_r fills the caller's own buffer and ignores the local time zone, so the expected date
  // does not depend on the machine.
  ASSERT_NE(::gmtime_r(&time, &parts), nullptr);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &parts);
  EXPECT_NE(result.out.find(std::string("Expires ") + date + " UTC (in 30 days)\n"),
            std::string::npos)
      << result.out;
}

// A private key that others may read is used, with a warning that says how to close it.
TEST_F(SignedPublishTest, AKeyFileOthersMayReadIsWarnedOf) {
  // The modes are 0600, 0400, 0640 and 0404. Read access for the group or for others is enough for
  // the warning.
  const struct {
    fs::perms mode;
    bool warned;
  } cases[] = {
      {fs::perms::owner_read | fs::perms::owner_write, false},
      {fs::perms::owner_read, false},
      {fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read, true},
      {fs::perms::owner_read | fs::perms::others_read, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    fs::permissions(one, c.mode);
    const auto result = Publish({"--sign-key", one});
    const std::string warning =
        "launcher-publish: warning: --sign-key " + one.string() + " is open to others";
    // Comparing the search result with the flag tests both directions: the warning is there when
    // due and absent otherwise.
    EXPECT_EQ(result.err.find(warning) != std::string::npos, c.warned) << result.err;
    EXPECT_EQ(result.err.find("chmod 600 " + one.string()) != std::string::npos, c.warned)
        << result.err;
    EXPECT_EQ(SignatureLines(out).front(), Signed(one, List()));
  }
  // A publish refused for another reason still says it.
  const fs::path empty = dir / "empty";
  fs::create_directories(empty);
  const auto refused =
      RunProcess({LAUNCHER_PUBLISH_EXE, empty.string(), out.string(), "--sign-key", one.string()});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("refused:"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("chmod 600 " + one.string()), std::string::npos) << refused.err;
}

TEST_F(SignedPublishTest, AnUnsignedListKeepsOnlySignaturesThatStillVerifyIt) {
  Publish({"--sign-key", one});
  const std::string signatures = ReadFile(out / "files.xml.sig");
  // Without a key nothing new is signed, but the list's bytes are the same, so the old signatures
  // still hold and the tool has nothing to report.
  const auto unchanged = Publish({});
  EXPECT_EQ(ReadFile(out / "files.xml.sig"), signatures);
  EXPECT_EQ(unchanged.err, "");

  // Now the list changes and no line in the file covers it. The file is removed, unlike in a
  // signed republish, where the old line stays behind a new one.
  WriteFile(client / "a.dat", "alpha, unsigned");
  const auto changed = Publish({});
  EXPECT_FALSE(fs::exists(out / "files.xml.sig"));
  EXPECT_NE(changed.err.find("removed " + (out / "files.xml.sig").string() +
                             ": it signed an earlier list"),
            std::string::npos)
      << changed.err;
}

}  // namespace
