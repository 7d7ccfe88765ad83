/*
 * Runs PHP's built-in web server on a free loopback port for one test, and supplies port helpers
 * that other test servers use as well. The constructor picks a port with FreePorts, spawns php and
 * polls with Accepts until it answers, starting over with another port if php ends first. The
 * child's standard error goes to a temporary log, from which Requests takes its lines. The
 * destructor stops the child and removes the log.
 */
#include "support/PhpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace testing_support {
namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

// Binding to port 0 lets the kernel choose. The sockets stay open until all numbers are known, so
// the same port cannot come up twice in one call. Once they are released another process may take
// a port, so callers have to be ready to try again.
std::vector<int> FreePorts(std::size_t count) {
  std::vector<int> ports;
  std::vector<int> held;
  const auto release = [&] {
    for (const int fd : held) {
      ::close(fd);
    }
  };
  while (ports.size() < count) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    // Recorded before the checks below, so that release() also closes a socket whose bind failed.
    if (fd >= 0) {
      held.push_back(fd);
    }
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      release();
      throw std::runtime_error("no free port on 127.0.0.1");
    }
    ports.push_back(ntohs(address.sin_port));
  }
  release();
  return ports;
}

int FreePort() {
  return FreePorts(1).front();
}

// Only connects and closes, without sending a request; a refused connection means that nothing
// listens yet.
bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in address = Loopback(port);
  const bool connected =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

PhpServer::PhpServer(const std::filesystem::path& root) {
  std::string pattern = (std::filesystem::temp_directory_path() / "php-log-XXXXXX").string();
  // mkstemp writes the real name over the X's in `pattern`, which is why log_ is taken from it
  // afterwards.
  const int logFd = ::mkstemp(pattern.data());
  if (logFd < 0) {
    throw std::runtime_error("cannot create a log file for php -S");
  }
  ::close(logFd);
  log_ = pattern;
  // pid_ stays negative until a spawned php accepts connections, and that is what ends the
  // attempts.
  for (int attempt = 0; attempt < 5 && pid_ < 0; ++attempt) {
    port_ = FreePort();
    const std::string listen = "127.0.0.1:" + std::to_string(port_);
    std::vector<std::string> argv = {"php", "-S", listen, "-t", root.string()};
    std::vector<char*> args;
    for (auto& arg : argv) {
      args.push_back(arg.data());
    }
    // The list must end with a null pointer. The others point into the strings of `argv`, which
    // therefore has to live until the spawn is done.
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // O_TRUNC empties the log on each attempt, so messages of a php that failed to start do not
    // mix with those of the next.
    posix_spawn_file_actions_addopen(&actions, 2, log_.c_str(), O_WRONLY | O_TRUNC, 0);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, "php", &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
      throw std::runtime_error("cannot start php; run scripts/install-deps.sh");
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (Accepts(port_)) {
        pid_ = pid;
        break;
      }
      int status = 0;
      // WNOHANG makes this a mere look: it returns 0 while the child is still running.
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        break;  // it exited (the port was taken meanwhile): try another
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (pid_ < 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
  if (pid_ < 0) {
    throw std::runtime_error("php -S did not start serving " + root.string());
  }
}

PhpServer::~PhpServer() {
  // kill() with a negative number would address a process group or every process, hence the check.
  // Waiting afterwards keeps the ended child from staying behind as a zombie.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  // The overload with an error code does not throw when the removal fails, which matters in a
  // destructor.
  std::error_code ignored;
  std::filesystem::remove(log_, ignored);
}

std::vector<std::string> PhpServer::Requests() const {
  std::vector<std::string> requests;
  std::ifstream in(log_);
  for (std::string line; std::getline(in, line);) {
    // "[200]: GET /files.xml" yields "GET /files.xml", since the marker is three characters long.
    // Lines without the marker are skipped.
    const auto at = line.find("]: ");
    if (at != std::string::npos) {
      requests.push_back(line.substr(at + 3));
    }
  }
  return requests;
}

std::string PhpServer::BaseUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

}  // namespace testing_support
