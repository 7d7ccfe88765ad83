#pragma once
// A forward HTTP proxy (tinyproxy) on a free port of 127.0.0.1, run as the test's own process
// with its configuration and log in a temporary folder. It forwards plain requests and tunnels
// HTTPS with CONNECT to any port.

#include <memory>
#include <string>
#include <vector>

#include "support/ServerProcess.h"
#include "support/TempDir.h"

namespace testing_support {

class TinyProxy {
 public:
  TinyProxy();  // throws with tinyproxy's words when it cannot start or is not installed
  ~TinyProxy();
  TinyProxy(const TinyProxy&) = delete;
  TinyProxy& operator=(const TinyProxy&) = delete;

  // "http://127.0.0.1:<port>", the value for http_proxy and https_proxy.
  std::string Url() const;
  // The requests it was asked to carry, as their first line without the protocol:
  // "GET http://127.0.0.1:8080/files.xml", "CONNECT 127.0.0.1:8443".
  std::vector<std::string> Requests() const;

 private:
  TempDir dir_;
  int port_ = 0;
  std::unique_ptr<ServerProcess> process_;
};

}  // namespace testing_support
