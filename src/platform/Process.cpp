/*
 * Holds the program's arguments and swaps the process image for another executable. SetArguments
 * must run before ReplaceProcess, or the new image gets only its own path; an environment variable
 * carries the mark that TakeSelfReplacementMark reads and clears in the new image.
 */
#include "platform/Process.h"

#include <unistd.h>

#include <cerrno>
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
  // Pointers are taken only once argv is complete, since growing it could move the strings.
  for (auto& argument : argv) {
    pointers.push_back(argument.data());
  }
  pointers.push_back(nullptr);
  ::setenv(kSelfReplacedVariable, "1", 1);
  ::execv(executable.c_str(), pointers.data());
  // Reached only if execv failed; unsetenv could overwrite the errno meant for the caller.
  const int failure = errno;
  ::unsetenv(kSelfReplacedVariable);
  errno = failure;
  return false;
}

bool TakeSelfReplacementMark() {
  const char* value = std::getenv(kSelfReplacedVariable);
  const bool marked = value != nullptr && std::string(value) == "1";
  ::unsetenv(kSelfReplacedVariable);
  return marked;
}

}  // namespace platform
