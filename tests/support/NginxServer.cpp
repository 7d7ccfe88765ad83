/*
 * Runs a private PHP-FPM and nginx for one test and reads back what nginx logged. The constructor
 * starts PHP-FPM and waits for its socket, then has nginx listen on one plain port and on one
 * HTTPS port per certificate, and waits until all of them accept. Configuration, logs and the
 * socket live in dir_, and the two programs meet at php-fpm.sock there. When a start fails, the
 * exception carries the program's own output.
 */
#include "support/NginxServer.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/PhpServer.h"

namespace testing_support {
namespace fs = std::filesystem;
namespace {

// The snippets operators include (server/ in the source tree).
const fs::path kServerFolder = LAUNCHER_SERVER_DIR;

// Each entry gets an HTTPS listener of its own. HttpsUrl throws for a certificate that is not
// listed here.
constexpr ServerCertificate kEveryCertificate[] = {
    ServerCertificate::Trusted, ServerCertificate::WrongHostName, ServerCertificate::SelfSigned,
    ServerCertificate::Expired};

bool RunningAsRoot() {
  return ::geteuid() == 0;
}

// The quotes keep a path with spaces as one argument in nginx's configuration.
std::string Quoted(const fs::path& path) {
  return "\"" + path.string() + "\"";
}

// A file that does not exist gives empty text, so the error messages can join several logs without
// checking for them.
std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// The tree is made absolute because nginx resolves a relative root against its prefix, which is
// dir_ and not the test's working folder.
NginxServer::NginxServer(const std::filesystem::path& tree)
    : tree_(fs::absolute(tree)), certificates_(dir_ / "certificates") {
  StartPhpFpm();
  StartNginx();
}

// Members go in reverse order of declaration: nginx_ before phpFpm_, and dir_ last, so the folder
// outlives both process objects.
NginxServer::~NginxServer() = default;

void NginxServer::StartPhpFpm() {
  const fs::path program = FindProgram("php-fpm", "php-fpm", true);
  const fs::path socket = dir_ / "php-fpm.sock";
  // Who runs the pool and where it listens are the operator's lines; the rest is the snippet.
  std::string configuration = "[global]\npid = " + (dir_ / "php-fpm.pid").string() +
                              "\nerror_log = " + (dir_ / "php-fpm.log").string() +
                              "\ndaemonize = no\n\n[launcher]\n";
  if (RunningAsRoot()) {
    configuration += "user = root\ngroup = root\n";
  }
  // These lines still belong to the [launcher] section opened above, and so does what the include
  // brings in, unless it opens a section itself.
  configuration += "listen = " + socket.string() +
                   "\ninclude = " + (kServerFolder / "php-fpm/launcher-pool.conf").string() + "\n";
  const fs::path file = dir_ / "php-fpm.conf";
  WriteFile(file, configuration);
  // Staying in the foreground keeps the process started here the one that serves; a daemon would
  // fork and leave phpFpm_ with a parent that has ended.
  std::vector<std::string> argv = {program.string(), "--nodaemonize", "--fpm-config",
                                   file.string()};
  // PHP-FPM refuses to run a pool as root without this switch.
  if (RunningAsRoot()) {
    argv.push_back("--allow-to-run-as-root");
  }
  phpFpm_ = std::make_unique<ServerProcess>(argv, dir_ / "php-fpm.out");
  if (!phpFpm_->WaitUntil([&] { return AcceptsOn(socket); })) {
    throw std::runtime_error("PHP-FPM (" + program.string() + ") did not start: " +
                             Contents(dir_ / "php-fpm.out") + Contents(dir_ / "php-fpm.log"));
  }
}

std::string NginxServer::NginxConfiguration() const {
  const fs::path snippet = kServerFolder / "nginx/launcher-location.conf";
  std::string text = "worker_processes 1;\npid " + Quoted(dir_ / "nginx.pid") + ";\n";
  if (RunningAsRoot()) {
    text += "user root;\n";  // the workers read the test's private folders
  }
  text += "events { worker_connections 128; }\nhttp {\n";
  text +=
      "  log_format launcher '$connection $server_protocol $request_method $request_uri "
      "$status';\n";
  text += "  access_log " + Quoted(dir_ / "access.log") + " launcher;\n";
  // Without these lines nginx would use its built-in temporary folders, which an ordinary user
  // often cannot write to.
  for (const char* kind : {"client_body", "fastcgi", "proxy", "scgi", "uwsgi"}) {
    text += std::string("  ") + kind + "_temp_path " +
            Quoted(dir_ / (std::string(kind) + "-temp")) + ";\n";
  }
  text += "  upstream launcher_php_fpm { server unix:" + (dir_ / "php-fpm.sock").string() + "; }\n";
  // Shared by the plain and the HTTPS servers, so the same tree and rules answer on every port.
  const std::string served =
      "    root " + Quoted(tree_) + ";\n    include " + Quoted(snippet) + ";\n";
  text +=
      "  server {\n    listen 127.0.0.1:" + std::to_string(httpPort_) + ";\n" + served + "  }\n";
  // Reads the ports chosen by StartNginx, which must fill in httpPort_ and httpsPorts_ before it
  // asks for this text.
  for (const auto& [certificate, port] : httpsPorts_) {
    text += "  server {\n    listen 127.0.0.1:" + std::to_string(port) + " ssl http2;\n" +
            "    ssl_certificate " + Quoted(certificates_.CertificateFile(certificate)) + ";\n" +
            "    ssl_certificate_key " + Quoted(certificates_.KeyFile()) + ";\n" + served + "  }\n";
  }
  return text + "}\n";
}

void NginxServer::StartNginx() {
  const fs::path program = FindProgram("nginx", "nginx");
  const fs::path errors = dir_ / "error.log";
  // A port found free can be taken before nginx binds it: then nginx ends, and another try
  // takes other ports.
  for (int attempt = 0; attempt < 5; ++attempt) {
    // Two servers on one port would merge their listen options into one that nginx refuses.
    const std::vector<int> ports = FreePorts(1 + std::size(kEveryCertificate));
    // With four certificates there are five ports: the first is for plain HTTP, and certificate i
    // gets ports[i + 1].
    httpPort_ = ports.front();
    for (std::size_t i = 0; i < std::size(kEveryCertificate); ++i) {
      httpsPorts_[kEveryCertificate[i]] = ports[i + 1];
    }
    const fs::path file = dir_ / "nginx.conf";
    // Written anew on each attempt, because the ports are part of the text.
    WriteFile(file, NginxConfiguration());
    // "-e" names the error log before the configuration is read, so complaints about the
    // configuration land there too. "daemon off;" keeps nginx in the foreground as the process
    // nginx_ holds.
    nginx_ = std::make_unique<ServerProcess>(
        std::vector<std::string>{program.string(), "-p", dir_.Path().string(), "-c", file.string(),
                                 "-e", errors.string(), "-g", "daemon off;"},
        dir_ / "nginx.out");
    const bool started = nginx_->WaitUntil([&] {
      if (!Accepts(httpPort_)) {
        return false;
      }
      for (const auto& [certificate, port] : httpsPorts_) {
        if (!Accepts(port)) {
          return false;
        }
      }
      return true;
    });
    if (started) {
      return;
    }
    nginx_.reset();
    // Another try helps only against a taken port; a bad configuration would fail the same way
    // again.
    if (Contents(errors).find("Address already in use") == std::string::npos) {
      break;
    }
  }
  throw std::runtime_error("nginx (" + program.string() +
                           ") did not start: " + Contents(dir_ / "nginx.out") + Contents(errors));
}

std::string NginxServer::HttpUrl() const {
  return "http://127.0.0.1:" + std::to_string(httpPort_) + "/";
}

std::string NginxServer::HttpsUrl(ServerCertificate certificate, const std::string& host) const {
  return "https://" + host + ":" + std::to_string(httpsPorts_.at(certificate)) + "/";
}

// Reads the whole log afresh every 20 ms. At the deadline it returns what there is, without
// throwing, so a caller must check the count; with atLeast 0 it returns after the first reading.
std::vector<LoggedRequest> NginxServer::Requests(std::size_t atLeast) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    std::vector<LoggedRequest> requests;
    std::ifstream in(dir_ / "access.log");
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      LoggedRequest request;
      std::string method;
      std::string target;
      // The order follows log_format in NginxConfiguration, and the two must change together. "3
      // HTTP/2.0 GET /files.xml 200" gives connection "3", request "GET /files.xml" and status
      // 200.
      fields >> request.connection >> request.protocol >> method >> target >> request.status;
      request.request = method + " " + target;
      requests.push_back(request);
    }
    if (requests.size() >= atLeast || std::chrono::steady_clock::now() >= deadline) {
      return requests;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace testing_support
