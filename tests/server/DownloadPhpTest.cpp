// The real download.php under PHP's built-in server, asked with the launcher's request forms.

#include <gtest/gtest.h>

#include <random>

#include "Publish.h"
#include "engine/formats/Requests.h"
#include "support/Bzip2.h"
#include "support/Http.h"
#include "support/PhpServer.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HttpGet;
using testing_support::HttpPost;
using testing_support::ReadFile;
using testing_support::WriteFile;

// The published folder and the server are set up once and shared by the whole suite, so a file
// that one test adds to the output folder is still there for the tests that run after it.
class DownloadPhpTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new testing_support::TempDir();
    const fs::path client = *dir / "client";
    fs::create_directories(client / "a");
    fs::create_directories(client / "dir with space");
    WriteFile(client / "a/b.dat", "contents of a/b.dat");
    WriteFile(client / "c.dat", "contents of c.dat");
    // The name needs escaping in a URL for both its spaces and its non-ASCII letter.
    WriteFile(client / "dir with space/ç a.dat", std::string(300000, 'z'));
    publish::PublishOptions options;
    options.clientDir = client;
    options.outDir = *dir / "out";
    publish::Publish(options);
    // Three traps for the refusal test: a file just outside the served folder, a link inside that
    // leads to it, and a folder whose name ends like a stream's.
    WriteFile(*dir / "secret.bz2", "SECRET-OUTSIDE");
    fs::create_symlink(*dir / "secret.bz2", *dir / "out/leak.bz2");
    fs::create_directories(*dir / "out/folder.bz2");
    server = new testing_support::PhpServer(*dir / "out");
  }
  static void TearDownTestSuite() {
    // The server goes first, as the folder it serves lies inside dir.
    delete server;
    delete dir;
  }
  static std::string Stream(const std::string& name) { return ReadFile(*dir / "out" / name); }

  static inline testing_support::TempDir* dir = nullptr;
  static inline testing_support::PhpServer* server = nullptr;
};

TEST_F(DownloadPhpTest, LargeFileAddressAnswersThatStream) {
  const std::string url = engine::LargeFileUrl(server->BaseUrl(), "dir with space\\ç a.dat");
  // The backslash becomes a plain slash and stays unescaped, while the space turns into %20 and
  // the two UTF-8 bytes of the letter into %C3%A7.
  EXPECT_EQ(url, server->BaseUrl() + "dir%20with%20space/%C3%A7%20a.dat.bz2");
  const auto response = HttpGet(url);
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(testing_support::Bunzip2(response.body), std::string(300000, 'z'));
}

TEST_F(DownloadPhpTest, BatchAnswersExactlyTheStreamsInOrder) {
  const std::string body = engine::BatchBody({"a\\b.dat", "c.dat"});
  // Unlike the single-file address, the batch keeps the backslash and escapes it as %5C. The
  // separator between names is escaped too, as %3B.
  EXPECT_EQ(body, "files=a%5Cb.dat.bz2%3Bc.dat.bz2");
  const auto response = HttpPost(server->BaseUrl() + "download.php", body);
  EXPECT_EQ(response.status, 200);
  const std::string expected = Stream("a/b.dat.bz2") + Stream("c.dat.bz2");
  EXPECT_EQ(response.body, expected);
  EXPECT_EQ(response.contentLength, std::to_string(expected.size()));

  // Order follows the request, "/" works as a separator, and a name may repeat.
  const auto reversed = HttpPost(server->BaseUrl() + "download.php",
                                 engine::BatchBody({"c.dat", "a/b.dat", "c.dat"}));
  EXPECT_EQ(reversed.body, Stream("c.dat.bz2") + Stream("a/b.dat.bz2") + Stream("c.dat.bz2"));
}

TEST_F(DownloadPhpTest, FileReplacedAfterCountingEndsTheBatchShortBeforeItsBytes) {
  // Far more than the socket buffers hold: the server is still sending it during the hold.
  std::string first(16 << 20, '\0');
  // A fixed seed gives the same bytes on each run. Varied bytes also let the comparison at the end
  // notice a lost, repeated or shifted piece, which a run of zeros would hide.
  std::mt19937 random(7);
  for (char& byte : first) {
    byte = static_cast<char>(random());
  }
  const fs::path out = *dir / "out";
  WriteFile(out / "held-first.dat.bz2", first);
  const std::string oldNext = "old stream";
  WriteFile(out / "held-next.dat.bz2", oldNext);
  // The callback runs while the first stream is still on its way. By then the announced length
  // already counts the 10 bytes of the old second stream, and the name is given its new 4096 bytes
  // before its turn comes.
  const auto response = testing_support::HttpPostHeldAtFirstPiece(
      server->BaseUrl() + "download.php", engine::BatchBody({"held-first.dat", "held-next.dat"}),
      [&] {
        // Published as the publisher does: a longer stream written aside, renamed over the name.
        WriteFile(out / "held-next.dat.bz2.new", std::string(4096, 'N'));
        fs::rename(out / "held-next.dat.bz2.new", out / "held-next.dat.bz2");
      });
  EXPECT_EQ(response.status, 200);
  // The header promises 16,777,216 + 10 bytes but only the first stream arrives. The shortfall
  // tells the client that the batch is incomplete, where 10 bytes of the new stream would have
  // filled the promised length with wrong contents.
  EXPECT_EQ(response.contentLength, std::to_string(first.size() + oldNext.size()));
  EXPECT_TRUE(response.endedShort);
  EXPECT_EQ(response.body.size(), first.size());
  // Comparing inside EXPECT_TRUE keeps a failure from printing both 16 MiB strings.
  EXPECT_TRUE(response.body == first) << "the received bytes differ from the first stream";
}

TEST_F(DownloadPhpTest, HostileNamesFailTheWholeRequestAndLeakNothing) {
  // The explicit length of 14 keeps the zero byte and the suffix behind it, which a plain literal
  // would lose. The last two lists start with a valid name, so one bad or empty name has to fail
  // the whole request.
  const std::string hostile[] = {
      "..\\..\\etc\\passwd.bz2",
      "/etc/passwd.bz2",
      "C:\\Windows\\win.ini.bz2",
      "files.xml",
      "download.php",
      "leak.bz2",
      "../secret.bz2",
      "a/../../secret.bz2",
      "folder.bz2",
      "missing.bz2",
      "",
      std::string("c.dat.bz2\0.bz2", 14),
      "c.dat.bz2;..\\secret.bz2",
      "c.dat.bz2;",
  };
  for (const auto& list : hostile) {
    SCOPED_TRACE(list);
    const auto response =
        HttpPost(server->BaseUrl() + "download.php", "files=" + engine::PercentEncode(list));
    EXPECT_GE(response.status, 400);
    EXPECT_LT(response.status, 500);
    EXPECT_EQ(response.body.find("SECRET"), std::string::npos);
    // A bzip2 stream begins with these letters, so their absence shows that not even the valid
    // name in a mixed list was answered.
    EXPECT_EQ(response.body.find("BZh"), std::string::npos);
    EXPECT_LT(response.body.size(), 200u);
  }
}

TEST_F(DownloadPhpTest, RefusesOtherMethodsMissingFieldsAndTooManyNames) {
  EXPECT_EQ(HttpGet(server->BaseUrl() + "download.php").status, 405);
  EXPECT_EQ(HttpPost(server->BaseUrl() + "download.php", "other=c.dat.bz2").status, 400);
  std::string many = "c.dat.bz2";
  // Counting starts at 1 because the string already holds one name, which makes 10,001 in all, one
  // above the limit.
  for (int i = 1; i < 10001; ++i) {
    many += ";c.dat.bz2";
  }
  EXPECT_EQ(HttpPost(server->BaseUrl() + "download.php", "files=" + many).status, 413);
  many.resize(many.size() - std::string(";c.dat.bz2").size());  // exactly 10,000
  const auto allowed = HttpPost(server->BaseUrl() + "download.php", "files=" + many);
  EXPECT_EQ(allowed.status, 200);
  EXPECT_EQ(allowed.body.size(), 10000 * Stream("c.dat.bz2").size());
}

}  // namespace
