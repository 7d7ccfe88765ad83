#pragma once
#include <stdexcept>

namespace publish {

// A failure the operator must see: printed as "launcher-publish: <message>", exit code 1.
class PublishError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace publish
