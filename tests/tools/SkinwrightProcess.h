#pragma once
// Runs the built skinwright (SKINWRIGHT_EXE, set by the test target) with these arguments.

#include <filesystem>
#include <string>
#include <vector>

#include "support/RunProcess.h"

inline testing_support::ProcessResult Skinwright(std::vector<std::string> args) {
  args.insert(args.begin(), SKINWRIGHT_EXE);
  return testing_support::RunProcess(args);
}

#if defined(STRINGS_FILE) && defined(FONT_FILE)
// A launcher as the build leaves it: a real executable given a resource bundle with the font
// and the string table that names it. Empty when that worked, else what skinwright said.
inline std::string MakeLauncher(const std::filesystem::path& exe) {
  std::filesystem::copy_file("/bin/true", exe);
  for (const std::vector<std::string>& step :
       {std::vector<std::string>{"resource", "put", "--force", exe, "rcdata", "Quattrocento",
                                 FONT_FILE},
        std::vector<std::string>{"strings", "set", exe, STRINGS_FILE}}) {
    const auto result = Skinwright(step);
    if (result.exitCode != 0) {
      return result.err;
    }
  }
  return {};
}
#endif
