/*
 * Starts tinyproxy on a loopback port with a generated configuration, and later reads back from
 * its log which requests it carried. The constructor returns once the port accepts connections, or
 * throws with the captured output after five failed attempts.
 */
#include "support/TinyProxy.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/PhpServer.h"

namespace testing_support {

TinyProxy::TinyProxy() {
  const auto program = FindProgram("tinyproxy", "tinyproxy");
  const auto log = dir_ / "tinyproxy.log";
  // Each attempt takes a new port and rewrites the configuration, because another process can grab
  // the port between FreePort and tinyproxy's own bind.
  for (int attempt = 0; attempt < 5 && !process_; ++attempt) {
    port_ = FreePort();
    // Without ConnectPort lines CONNECT may reach any port, as the test servers' are.
    WriteFile(dir_ / "tinyproxy.conf",
              "Port " + std::to_string(port_) +
                  "\nListen 127.0.0.1\nTimeout 60\nMaxClients 16\nAllow 127.0.0.1\n"
                  "LogLevel Info\nLogFile \"" +
                  log.string() + "\"\nPidFile \"" + (dir_ / "tinyproxy.pid").string() + "\"\n");
    process_ = std::make_unique<ServerProcess>(
        std::vector<std::string>{program.string(), "-d", "-c", (dir_ / "tinyproxy.conf").string()},
        dir_ / "tinyproxy.out");
    if (!process_->WaitUntil([&] { return Accepts(port_); })) {
      process_.reset();  // the port was taken meanwhile, or it failed: see below
    }
  }
  if (!process_) {
    throw std::runtime_error("tinyproxy (" + program.string() +
                             ") did not start: " + ReadFile(dir_ / "tinyproxy.out"));
  }
}

// Members are destroyed in reverse order, so process_ goes before dir_, which holds its log and
// configuration.
TinyProxy::~TinyProxy() = default;

std::string TinyProxy::Url() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> TinyProxy::Requests() const {
  std::vector<std::string> requests;
  std::ifstream in(dir_ / "tinyproxy.log");
  const std::string mark = "Request (file descriptor ";
  for (std::string line; std::getline(in, line);) {
    const auto at = line.find(mark);
    if (at == std::string::npos) {
      continue;
    }
    std::string request = line.substr(line.find("): ", at) + 3);
    request = request.substr(0, request.rfind(" HTTP/"));
    requests.push_back(request);
  }
  return requests;
}

}  // namespace testing_support
