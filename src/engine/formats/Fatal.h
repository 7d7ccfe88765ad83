#pragma once
// The end of a program whose own consistency is broken: nothing can be trusted to clean up, so
// it ends at once with exit code 1. The front end shows the report first where it can (a run's
// consistency check is a RunProblem of its own).

#include <string_view>

namespace engine {

// Writes `why` on stderr and ends the process with exit code 1.
[[noreturn]] void Fatal(std::string_view why);

}  // namespace engine
