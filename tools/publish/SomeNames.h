#pragma once
// A few names of a long list, for a message: "a, b, c and 278 more".

#include <cstddef>
#include <string>
#include <vector>

namespace publish {

inline std::string SomeNames(const std::vector<std::string>& names, std::size_t shown) {
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < shown; ++i) {
    text += (i == 0 ? "" : ", ") + names[i];
  }
  if (names.size() > shown) {
    text += " and " + std::to_string(names.size() - shown) + " more";
  }
  return text;
}

}  // namespace publish
