#pragma once
#include <stdexcept>
#include <string>

namespace skinwright {

// A failure the user must see: printed as "skinwright: <message>", exit code 1.
class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace skinwright
