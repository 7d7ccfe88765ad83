#pragma once
#include <stdexcept>
#include <string>
#include <vector>

namespace skinwright {

// A failure the user must see: printed as "skinwright: <message>", exit code 1.
class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A command line that lacks what the command needs in this case: printed as a ToolError, with
// the usage errors' exit code 2.
class UsageError : public ToolError {
 public:
  using ToolError::ToolError;
};

// Things the user should know after a command that still succeeded: printed as
// "skinwright: warning: <message>", exit code 0.
using Warnings = std::vector<std::string>;

}  // namespace skinwright
