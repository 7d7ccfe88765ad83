#pragma once
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

struct ProcessResult {
  int exitCode = -1;  // -1 when the process did not exit normally
  std::string out;
  std::string err;
  long peakMemoryKb = 0;  // the largest resident size the process reached
};

// Runs a program with arguments (no shell) and collects its exit code and output.
ProcessResult RunProcess(const std::vector<std::string>& argv);

// A program started in the background, for tests that act on it while it runs.
class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& argv);
  ~ChildProcess();  // kills a process that still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  void Signal(int signal) const;
  // Waits for the end; the exit code is -1 when it did not end within `limit` (it is then
  // killed) or did not exit normally.
  ProcessResult Wait(std::chrono::milliseconds limit = std::chrono::seconds(60));

 private:
  struct Files;
  std::unique_ptr<Files> files_;
  pid_t pid_ = -1;
};

}  // namespace testing_support
