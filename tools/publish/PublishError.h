#pragma once
#include <stdexcept>
#include <string>
#include <vector>

namespace publish {

// A failure the operator must see: printed as "launcher-publish: <message>", exit code 1.
class PublishError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A publish stopped before it changed anything in the output folder, because it would break
// every player (see Refusals.h); --force overrides. One reason a paragraph.
class PublishRefusal : public PublishError {
 public:
  explicit PublishRefusal(std::vector<std::string> reasons)
      : PublishError(Join(reasons)), reasons_(std::move(reasons)) {}
  const std::vector<std::string>& Reasons() const { return reasons_; }

 private:
  static std::string Join(const std::vector<std::string>& reasons) {
    std::string text;
    for (const auto& reason : reasons) {
      text += (text.empty() ? "" : "\n") + reason;
    }
    return text;
  }
  std::vector<std::string> reasons_;
};

}  // namespace publish
