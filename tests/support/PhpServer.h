#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// PHP's built-in web server on 127.0.0.1 and a free port, serving `root`; stopped at the end.
class PhpServer {
 public:
  explicit PhpServer(const std::filesystem::path& root);
  ~PhpServer();
  PhpServer(const PhpServer&) = delete;
  PhpServer& operator=(const PhpServer&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:<port>/"
  std::string BaseUrl() const;
  // The requests served so far: "GET /files.xml", "POST /download.php".
  std::vector<std::string> Requests() const;

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::filesystem::path log_;
};

// A TCP port on 127.0.0.1 that nothing listens on right now.
int FreePort();

// `count` such ports, all different: each is held bound until the last is found, since the
// system may hand a port just let go to the next caller.
std::vector<int> FreePorts(std::size_t count);

// True once something accepts connections on 127.0.0.1:port.
bool Accepts(int port);

}  // namespace testing_support
