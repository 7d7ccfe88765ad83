#pragma once
// A server program (nginx, php-fpm, a proxy) run in the foreground as the test's own child, its
// output in a file; asked to stop at the end, so that it takes its worker processes with it.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

class ServerProcess {
 public:
  ServerProcess(const std::vector<std::string>& argv, const std::filesystem::path& output);
  ~ServerProcess();  // Stop()
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Waits up to ten seconds for `ready`; false when the program ended or the time ran out.
  bool WaitUntil(const std::function<bool()>& ready);
  // SIGTERM (a fast, clean shutdown for nginx, php-fpm and tinyproxy), SIGKILL if it still runs
  // after five seconds.
  void Stop();

 private:
  bool Ended();
  pid_t pid_ = -1;
};

// The installed program `name`: on PATH or in /usr/sbin and /usr/local/sbin, where Debian puts
// daemons and which an ordinary user's PATH often lacks. With `versioned`, also a name that
// continues with a version ("php-fpm8.2"; the highest wins). Throws, naming the Debian package
// and scripts/install-deps.sh, when there is none.
std::filesystem::path FindProgram(const std::string& name, const std::string& debianPackage,
                                  bool versioned = false);

// True once a server accepts connections on the Unix-domain socket `path`.
bool AcceptsOn(const std::filesystem::path& path);

}  // namespace testing_support
