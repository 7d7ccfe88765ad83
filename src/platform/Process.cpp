#include "platform/Process.h"

#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace platform {
namespace {

// Set in the environment of a launcher that a self-replacement started.
constexpr const char* kSelfReplacedVariable = "LAUNCHER_SELF_REPLACED";

std::vector<std::string>& StoredArguments() {
  static std::vector<std::string> arguments;
  return arguments;
}

}  // namespace

std::uint32_t CurrentProcessId() {
  return static_cast<std::uint32_t>(::getpid());
}

void SetArguments(std::vector<std::string> arguments) {
  StoredArguments() = std::move(arguments);
}

const std::vector<std::string>& Arguments() {
  return StoredArguments();
}

bool ReplaceProcess(const std::filesystem::path& executable) {
  std::vector<std::string> argv;
  argv.push_back(executable.string());
  for (const auto& argument : StoredArguments()) {
    argv.push_back(argument);
  }
  std::vector<char*> pointers;
  for (auto& argument : argv) {
    pointers.push_back(argument.data());
  }
  pointers.push_back(nullptr);
  ::setenv(kSelfReplacedVariable, "1", 1);
  ::execv(executable.c_str(), pointers.data());
  const int failure = errno;
  ::unsetenv(kSelfReplacedVariable);
  errno = failure;
  return false;
}

int StartProgram(const std::filesystem::path& program, const std::filesystem::path& folder) {
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::string name = program.string();
  char* const argv[] = {name.data(), nullptr};
  pid_t pid = -1;
  // The C library reports a program that cannot be run (missing, not executable) here.
  const int failure = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return failure;
}

bool TakeSelfReplacementMark() {
  const char* value = std::getenv(kSelfReplacedVariable);
  const bool marked = value != nullptr && std::string(value) == "1";
  ::unsetenv(kSelfReplacedVariable);
  return marked;
}

}  // namespace platform
