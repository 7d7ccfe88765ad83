#include "platform/Process.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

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
  ::execv(executable.c_str(), pointers.data());
  return false;
}

void SyncFileSystem(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::syncfs(fd);
    ::close(fd);
  }
}

}  // namespace platform
