/*
 * Words a transfer's failure in one line; an empty method reads as GET, and a status below 300 is
 * left out.
 */
#include "engine/run/Transport.h"

namespace engine {

std::string TransferResult::Describe(const std::string& why) const {
  std::string text = (method.empty() ? std::string("GET") : method) + " " + address + ": " + why;
  if (status >= 300) {
    text += " (HTTP status " + std::to_string(status) + ")";
  }
  return text;
}

}  // namespace engine
