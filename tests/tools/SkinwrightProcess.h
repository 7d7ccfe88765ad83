#pragma once
// Runs the built skinwright (SKINWRIGHT_EXE, set by the test target) with these arguments.

#include <string>
#include <vector>

#include "support/RunProcess.h"

inline testing_support::ProcessResult Skinwright(std::vector<std::string> args) {
  args.insert(args.begin(), SKINWRIGHT_EXE);
  return testing_support::RunProcess(args);
}
