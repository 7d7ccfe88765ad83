#pragma once
#include <string>
#include <vector>

namespace testing_support {

struct ProcessResult {
  int exitCode = -1;  // -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// Runs a program with arguments (no shell) and collects its exit code and output.
ProcessResult RunProcess(const std::vector<std::string>& argv);

}  // namespace testing_support
