/*
 * Runs a child process with its output sent to two files in a temporary folder, which are read
 * back once it has ended. With files instead of pipes, a child that writes a lot never blocks
 * waiting for a reader. Wait collects the child and sets pid_ to -1, so the destructor kills only
 * a child that was not waited for; Pid and Signal belong before Wait.
 */
#include "support/RunProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "support/TempDir.h"

extern char** environ;

namespace testing_support {

// dir must stay the first member, since both paths are built from it.
struct ChildProcess::Files {
  TempDir dir;
  std::filesystem::path out = dir / "stdout";
  std::filesystem::path err = dir / "stderr";
};

ChildProcess::ChildProcess(const std::vector<std::string>& argv) : files_(new Files) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, files_->out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, files_->err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  std::vector<char*> args;
  for (const auto& arg : argv) {
    // posix_spawnp wants non-const pointers; they point into argv's strings, which outlive the
    // call.
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);
  const int error = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    throw std::runtime_error("cannot start " + argv[0]);
  }
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

void ChildProcess::Signal(int signal) const {
  ::kill(pid_, signal);
}

ProcessResult ChildProcess::Wait(std::chrono::milliseconds limit) {
  ProcessResult result;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t ended = ::wait4(pid_, &status, WNOHANG, &usage);
    if (ended == pid_) {
      // A child that returns 3 gives 3; one ended by a signal gives -1.
      result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      result.peakMemoryKb = usage.ru_maxrss;
      break;
    }
    // Checked after the poll, so even a limit of zero notices a child that has already ended.
    // After the kill the blocking wait4 reaps it, and exitCode and peakMemoryKb keep their
    // defaults, -1 and 0.
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::wait4(pid_, &status, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  pid_ = -1;
  result.out = ReadFile(files_->out);
  result.err = ReadFile(files_->err);
  return result;
}

ProcessResult RunProcess(const std::vector<std::string>& argv) {
  return ChildProcess(argv).Wait(std::chrono::minutes(10));
}

}  // namespace testing_support
