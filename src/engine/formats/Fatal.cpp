/*
 * Prints the reason, then leaves through _Exit, which runs no destructors or exit handlers.
 */
#include "engine/formats/Fatal.h"

#include <cstdio>
#include <cstdlib>

namespace engine {

void Fatal(std::string_view why) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(why.size()), why.data());
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace engine
