// Whole update runs against the server stack operators run: nginx serving the published files and
// handing download.php to PHP-FPM, both configured by the snippets that docs/deploy.md gives;
// over HTTPS with throw-away certificates, and through a proxy.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>

#include "Publish.h"
#include "engine/formats/Messages.h"
#include "engine/formats/Text.h"
#include "support/Bzip2.h"
#include "support/FaultyServer.h"
#include "support/NginxServer.h"
#include "support/RunHarness.h"
#include "support/ServedClient.h"
#include "support/TempDir.h"
#include "support/TinyProxy.h"

namespace {

namespace fs = std::filesystem;
using testing_support::LoggedRequest;
using testing_support::ReadFile;
using testing_support::RunHarness;
using testing_support::ServerCertificate;
using testing_support::WriteFile;

// Sets (or, given no value, removes) an environment variable until the end of the scope.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      old_ = old;
    }
    Set(value);
  }
  ~ScopedVariable() { Set(old_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  void Set(const std::optional<std::string>& value) const {
    if (value) {
      ::setenv(name_, value->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  const char* name_;
  std::optional<std::string> old_;
};

// The variables that decide where a run's requests go and what it trusts, cleared for the
// scope so that the machine's own settings play no part.
struct CleanNetworkEnvironment {
  ScopedVariable file{"SSL_CERT_FILE", std::nullopt};
  ScopedVariable folder{"SSL_CERT_DIR", std::nullopt};
  ScopedVariable plain{"http_proxy", std::nullopt};
  ScopedVariable secure{"https_proxy", std::nullopt};
  ScopedVariable secureUpper{"HTTPS_PROXY", std::nullopt};
  ScopedVariable any{"ALL_PROXY", std::nullopt};
  ScopedVariable anyLower{"all_proxy", std::nullopt};
  ScopedVariable bypass{"no_proxy", std::nullopt};
  ScopedVariable bypassUpper{"NO_PROXY", std::nullopt};
};

class ServerStackRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files = {
        {"bin/game", testing_support::RandomBytes(3000, 1)},
        {"data/a.dat", "alpha"},
        {"data/sub/b.dat", testing_support::RandomBytes(40000, 2)},
        {"Música e ação/faixa 1.ogg", std::string(70000, 'o')},
        {"empty", ""},
    };
    for (int i = 0; i < 20; ++i) {
      files["many/f" + std::to_string(i)] = "small file " + std::to_string(i);
    }
    for (const auto& [name, bytes] : files) {
      fs::create_directories((dir / "client" / name).parent_path());
      WriteFile(dir / "client" / name, bytes);
    }
    publish::PublishOptions options;
    options.clientDir = dir / "client";
    options.outDir = dir / "out";
    options.critical = {"bin/*"};
    timestamp = publish::Publish(options).timestamp;
    server = std::make_unique<testing_support::NginxServer>(dir / "out");
  }

  // A run into a new launcher folder.
  std::unique_ptr<RunHarness> RunFrom(const std::string& baseUrl) {
    auto harness = std::make_unique<RunHarness>(dir / ("game" + std::to_string(runs++)), baseUrl);
    harness->Run();
    return harness;
  }

  // Every published file is in the folder, and the list's timestamp is saved.
  void ExpectInstalled(const RunHarness& harness) const {
    EXPECT_EQ(harness.outcome, engine::RunOutcome::Succeeded) << harness.BoxesText();
    for (const auto& [name, bytes] : files) {
      EXPECT_EQ(ReadFile(harness.Folder() / name), bytes) << name;
    }
    const std::string saved = ReadFile(harness.Folder() / "bin/data.dat");
    ASSERT_EQ(saved.size(), 8u);
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) {
      value = (value << 8) | static_cast<unsigned char>(saved[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(value, timestamp);
  }

  // nginx's log lines since the last call; waits for at least `atLeast` of them.
  std::vector<LoggedRequest> NewRequests(std::size_t atLeast = 0) {
    auto all = server->Requests(seen + atLeast);
    std::vector<LoggedRequest> fresh(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end());
    seen = all.size();
    return fresh;
  }

  CleanNetworkEnvironment environment;
  testing_support::TempDir dir;
  std::map<std::string, std::string> files;
  std::uint64_t timestamp = 0;
  std::unique_ptr<testing_support::NginxServer> server;
  int runs = 0;
  std::size_t seen = 0;
};

std::vector<std::string> RequestLines(const std::vector<LoggedRequest>& logged) {
  std::vector<std::string> lines;
  for (const auto& request : logged) {
    lines.push_back(request.request);
  }
  return lines;
}

TEST_F(ServerStackRunTest, FreshInstallOverHttpsWithHttp2) {
  const auto& certificates = server->Certificates();
  const struct {
    const char* variable;
    fs::path value;
    const char* host;
  } cases[] = {
      {"SSL_CERT_FILE", certificates.AuthorityFile(), "127.0.0.1"},
      {"SSL_CERT_DIR", certificates.AuthorityFolder(), "localhost"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable);
    ScopedVariable trust(c.variable, c.value.string());
    const auto run = RunFrom(server->HttpsUrl(ServerCertificate::Trusted, c.host));
    ExpectInstalled(*run);
    const auto requests = NewRequests(2);
    EXPECT_EQ(RequestLines(requests),
              (std::vector<std::string>{"GET /files.xml", "POST /download.php"}));
    for (const auto& request : requests) {
      EXPECT_EQ(request.protocol, "HTTP/2.0") << request.request;
      EXPECT_EQ(request.status, 200) << request.request;
    }
  }
}

TEST_F(ServerStackRunTest, CertificatesThatDoNotVerifyFailAtTheHandshakeAndWriteNothing) {
  const struct {
    const char* what;
    ServerCertificate certificate;
    bool trustAuthority;
    const char* reason;  // libcurl's words, in the failure's details
  } cases[] = {
      {"wrong host name", ServerCertificate::WrongHostName, true,
       "no alternative certificate subject name matches target host name '127.0.0.1'"},
      {"self-signed", ServerCertificate::SelfSigned, true, "self-signed certificate"},
      {"expired", ServerCertificate::Expired, true, "certificate has expired"},
      // The system's store does not know the throw-away authority: without the variable, the
      // certificate that verifies above does not.
      {"authority not named", ServerCertificate::Trusted, false,
       "unable to get local issuer certificate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<ScopedVariable> trust;
    if (c.trustAuthority) {
      trust.emplace("SSL_CERT_FILE", server->Certificates().AuthorityFile().string());
    }
    const auto run = RunFrom(server->HttpsUrl(c.certificate));
    EXPECT_EQ(run->outcome, engine::RunOutcome::Failed);
    // The failed-transfer report of the list: one box naming no file, with the address and the
    // reason in its details.
    EXPECT_EQ(run->state.status.tag, engine::kMsgCouldNotUpdate);
    const auto boxes = run->dialogs.Boxes();
    ASSERT_EQ(boxes.size(), 1u) << run->BoxesText();
    EXPECT_EQ(boxes[0].caption, u"Unable to download...");
    EXPECT_EQ(boxes[0].text, u"");
    const std::string details = engine::Utf16ToUtf8(boxes[0].details);
    EXPECT_NE(details.find("GET " + server->HttpsUrl(c.certificate) + "files.xml"),
              std::string::npos)
        << details;
    EXPECT_NE(details.find(c.reason), std::string::npos) << details;
    // Nothing written: no file, no temporary, no data.dat.
    EXPECT_TRUE(testing_support::Snapshot(run->Folder()).empty());
    // No request got past the handshake.
    EXPECT_TRUE(NewRequests().empty());
  }
}

// A published tree whose list gives sizes that make two files large (a request each) and the
// other four fill two batches (one closes with the file that passes 20 MiB), while every stream
// stays small.
void WriteBatchedTree(const fs::path& out) {
  const struct {
    std::string path;
    std::int64_t listedSize;
  } entries[] = {
      {"big/one.pak", 11 << 20}, {"big/two.pak", 12 << 20}, {"small/a.dat", 9 << 20},
      {"small/b.dat", 9 << 20},  {"small/c.dat", 9 << 20},  {"small/d.dat", 9 << 20},
  };
  std::string list = "<files><header timestamp='20'/>";
  for (const auto& entry : entries) {
    const std::string contents = "contents of " + entry.path;
    fs::create_directories((out / entry.path).parent_path());
    WriteFile(out / (entry.path + ".bz2"), testing_support::Bzip2(contents));
    std::string listed = entry.path;  // the list puts "\\" between folders
    std::replace(listed.begin(), listed.end(), '/', '\\');
    list += "<file path='" + listed + "' hash='" + testing_support::Md5Hex(contents) + "' size='" +
            std::to_string(entry.listedSize) + "'/>";
  }
  WriteFile(out / "files.xml", list + "</files>");
}

TEST_F(ServerStackRunTest, OneConnectionCarriesEveryDownloadOfARun) {
  WriteBatchedTree(dir / "out");
  ScopedVariable trust("SSL_CERT_FILE", server->Certificates().AuthorityFile().string());
  // HTTP/2 where nginx offers it (with TLS); HTTP/1.1 keeps its connection alive just as well.
  const struct {
    std::string baseUrl;
    const char* protocol;
  } cases[] = {
      {server->HttpUrl(), "HTTP/1.1"},
      {server->HttpsUrl(ServerCertificate::Trusted), "HTTP/2.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.baseUrl);
    const auto run = RunFrom(c.baseUrl);
    EXPECT_EQ(run->outcome, engine::RunOutcome::Succeeded) << run->BoxesText();
    EXPECT_EQ(ReadFile(run->Folder() / "small/d.dat"), "contents of small/d.dat");
    const auto requests = NewRequests(5);
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].request, "GET /files.xml");
    // The download phase: the large files, then two batches.
    std::multiset<std::string> downloads;
    std::set<std::string> connections;
    for (std::size_t i = 1; i < requests.size(); ++i) {
      downloads.insert(requests[i].request);
      connections.insert(requests[i].connection);
      EXPECT_EQ(requests[i].protocol, c.protocol) << requests[i].request;
    }
    EXPECT_EQ(downloads, (std::multiset<std::string>{"GET /big/one.pak.bz2", "GET /big/two.pak.bz2",
                                                     "POST /download.php", "POST /download.php"}));
    EXPECT_EQ(connections.size(), 1u);
  }
}

TEST_F(ServerStackRunTest, ProxiesFromTheEnvironment) {
  testing_support::TinyProxy proxy;
  const std::string plainServer = server->HttpUrl().substr(0, server->HttpUrl().size() - 1);
  const std::string tunnelled =
      server->HttpsUrl(ServerCertificate::Trusted).substr(std::string("https://").size());
  const struct {
    const char* what;
    std::string baseUrl;
    std::map<std::string, std::string> variables;
    std::vector<std::string> proxied;  // what the proxy's log shows
  } cases[] = {
      {"http_proxy carries plain requests",
       server->HttpUrl(),
       {{"http_proxy", proxy.Url()}},
       {"GET " + plainServer + "/files.xml", "POST " + plainServer + "/download.php"}},
      {"https_proxy tunnels HTTPS, one tunnel for the run",
       server->HttpsUrl(ServerCertificate::Trusted),
       {{"https_proxy", proxy.Url()}},
       {"CONNECT " + tunnelled.substr(0, tunnelled.size() - 1)}},
      {"no_proxy goes around it",
       server->HttpUrl(),
       {{"http_proxy", proxy.Url()}, {"https_proxy", proxy.Url()}, {"no_proxy", "127.0.0.1"}},
       {}},
  };
  ScopedVariable trust("SSL_CERT_FILE", server->Certificates().AuthorityFile().string());
  std::size_t proxiedBefore = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::unique_ptr<ScopedVariable>> variables;
    for (const auto& [name, value] : c.variables) {
      variables.push_back(std::make_unique<ScopedVariable>(name.c_str(), value));
    }
    const auto run = RunFrom(c.baseUrl);
    ExpectInstalled(*run);
    const auto all = proxy.Requests();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(proxiedBefore),
                                       all.end()),
              c.proxied);
    proxiedBefore = all.size();
    // The server saw the run's requests either way.
    EXPECT_EQ(RequestLines(NewRequests(2)),
              (std::vector<std::string>{"GET /files.xml", "POST /download.php"}));
  }
}

}  // namespace
