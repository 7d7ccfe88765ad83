/*
 * Keeps a server running as a child process for a test, and finds and probes such servers. A test
 * typically gets the path from FindProgram, constructs a ServerProcess with it and calls WaitUntil
 * with a check such as AcceptsOn. pid_ is the shared mark of a live child: Ended and Stop set it
 * to -1 once the child is reaped, after which Stop does nothing, so calling it before the
 * destructor does is fine.
 */
#include "support/ServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testing_support {
namespace fs = std::filesystem;

// argv[0] must be a path, since posix_spawn, unlike posix_spawnp, does not search PATH.
ServerProcess::ServerProcess(const std::vector<std::string>& argv,
                             const std::filesystem::path& output) {
  std::vector<char*> args;
  for (const auto& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Appending keeps what an earlier server wrote to the same file. The actions run in the order
  // they are added, so descriptor 1 has to be opened before it is copied to 2.
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const int error = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(error));
  }
}

ServerProcess::~ServerProcess() {
  Stop();
}

bool ServerProcess::Ended() {
  if (pid_ <= 0) {
    return true;
  }
  int status = 0;
  // waitpid returns 0 while the child runs. Once it returns the pid, the child is reaped and the
  // system may reuse the number, so pid_ is dropped at once.
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = -1;
    return true;
  }
  return false;
}

bool ServerProcess::WaitUntil(const std::function<bool()>& ready) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    // Looked at before ready(), so that a server that died at its start is not taken for ready
    // because something else answers the check.
    if (Ended()) {
      return false;
    }
    if (ready()) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

void ServerProcess::Stop() {
  if (pid_ <= 0) {
    return;
  }
  ::kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!Ended()) {
    // Past the deadline the kill is followed by a blocking waitpid, so no zombie is left behind.
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::filesystem::path FindProgram(const std::string& name, const std::string& debianPackage,
                                  bool versioned) {
  std::vector<fs::path> folders;
  if (const char* path = std::getenv("PATH")) {
    std::stringstream list(path);
    for (std::string folder; std::getline(list, folder, ':');) {
      // An empty piece of PATH, as in "/bin::/usr/bin", is skipped and not taken as the current
      // folder.
      if (!folder.empty()) {
        folders.emplace_back(folder);
      }
    }
  }
  folders.emplace_back("/usr/sbin");
  folders.emplace_back("/usr/local/sbin");
  // Folder order comes first: a versioned name in an earlier folder wins over the exact name in a
  // later one. Within one folder the exact name wins.
  for (const auto& folder : folders) {
    const fs::path exact = folder / name;
    if (::access(exact.c_str(), X_OK) == 0) {
      return exact;
    }
    if (!versioned) {
      continue;
    }
    // With an error code, a folder that is absent or unreadable gives an empty loop instead of an
    // exception.
    std::error_code error;
    std::vector<fs::path> found;
    for (const auto& item : fs::directory_iterator(folder, error)) {
      const std::string file = item.path().filename().string();
      // The name must go on with a digit: for php-fpm, php-fpm8.2 matches and php-fpm-old does
      // not. The cast is there because isdigit is undefined for negative char values.
      if (file.starts_with(name) && file.size() > name.size() &&
          std::isdigit(static_cast<unsigned char>(file[name.size()])) &&
          ::access(item.path().c_str(), X_OK) == 0) {
        found.push_back(item.path());
      }
    }
    if (!found.empty()) {
      return *std::max_element(found.begin(), found.end());
    }
  }
  throw std::runtime_error(name + " is not installed (looked on PATH, in /usr/sbin and " +
                           "/usr/local/sbin): install the Debian package " + debianPackage +
                           ", as scripts/install-deps.sh does");
}

bool AcceptsOn(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = path.string();
  // The terminating zero must fit too, hence >=. With the 108 bytes Linux has here, 107 characters
  // are the longest path; a longer one counts as not accepting.
  if (name.size() >= sizeof address.sun_path) {
    return false;
  }
  std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  const bool connected =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

}  // namespace testing_support
