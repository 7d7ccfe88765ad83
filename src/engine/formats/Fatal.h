#pragma once
// Internal consistency checks: a check that fails stops the program with the failed expression,
// the unit and the line, as the launcher has always reported them.

namespace engine {

[[noreturn]] void FailedCheck(const char* expression, const char* unit, int line);

}  // namespace engine

// LAUNCHER_CHECK(expr, "Units\\DownloaderThread", 366)
#define LAUNCHER_CHECK(expression, unit, line)        \
  do {                                                \
    if (!(expression)) {                              \
      ::engine::FailedCheck(#expression, unit, line); \
    }                                                 \
  } while (false)
