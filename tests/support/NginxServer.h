#pragma once
// The update server as operators run it: nginx serves a published tree's files.xml and .bz2 files
// itself and hands download.php to PHP-FPM, both through the snippets under server/ that
// docs/deploy.md gives operators. Both run as this test's own processes, with configuration,
// logs and sockets in a temporary folder and listeners on free ports of 127.0.0.1: plain HTTP,
// and HTTPS with HTTP/2 for each of the throw-away certificates.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/ServerProcess.h"
#include "support/TempDir.h"
#include "support/ThrowAwayCertificates.h"

namespace testing_support {

// One line of nginx's access log.
struct LoggedRequest {
  std::string connection;  // nginx's serial number of the connection that carried it
  std::string protocol;    // "HTTP/1.1", "HTTP/2.0"
  std::string request;     // "GET /files.xml", "POST /download.php"
  int status = 0;
};

class NginxServer {
 public:
  // Serves `tree` (launcher-publish's output folder) until the end. Throws with what nginx or
  // PHP-FPM said when either cannot start, and when either is not installed.
  explicit NginxServer(const std::filesystem::path& tree);
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  // "http://127.0.0.1:<port>/"
  std::string HttpUrl() const;
  // "https://<host>:<port>/" of the listener that shows `certificate`.
  std::string HttpsUrl(ServerCertificate certificate, const std::string& host = "127.0.0.1") const;
  const ThrowAwayCertificates& Certificates() const { return certificates_; }

  // The requests nginx has logged, in order; waits up to five seconds for at least `atLeast`
  // (nginx writes a line when it has sent the last byte, which the client may have read first).
  std::vector<LoggedRequest> Requests(std::size_t atLeast = 0) const;

 private:
  void StartPhpFpm();
  void StartNginx();
  std::string NginxConfiguration() const;

  TempDir dir_;
  std::filesystem::path tree_;
  ThrowAwayCertificates certificates_;
  std::unique_ptr<ServerProcess> phpFpm_;
  std::unique_ptr<ServerProcess> nginx_;
  int httpPort_ = 0;
  std::map<ServerCertificate, int> httpsPorts_;
};

}  // namespace testing_support
