#pragma once
// The --critical and --once patterns: shell patterns against "/"-separated names, where "*"
// also matches "/".

#include <string>
#include <vector>

namespace publish {

bool MatchesAny(const std::vector<std::string>& patterns, const std::string& relative);

// One warning per pattern that matches none of `names`, with a hint when it separates folders
// with "\" (which a pattern reads as an escape).
std::vector<std::string> UnmatchedPatternWarnings(const std::string& option,
                                                  const std::vector<std::string>& patterns,
                                                  const std::vector<std::string>& names);

}  // namespace publish
