/*
 * Matches file names against shell patterns with fnmatch and words a warning for each pattern that
 * fits no name. The warnings call the same matcher with a list of one pattern, so both judge a
 * name alike.
 */
#include "Patterns.h"

#include <fnmatch.h>

#include <algorithm>

namespace publish {

bool MatchesAny(const std::vector<std::string>& patterns, const std::string& relative) {
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
    // The flags stay 0: FNM_PATHNAME would stop "*.dll" from matching "bin/a.dll".
    return ::fnmatch(pattern.c_str(), relative.c_str(), 0) == 0;
  });
}

std::vector<std::string> UnmatchedPatternWarnings(const std::string& option,
                                                  const std::vector<std::string>& patterns,
                                                  const std::vector<std::string>& names) {
  std::vector<std::string> warnings;
  for (const auto& pattern : patterns) {
    if (std::any_of(names.begin(), names.end(),
                    [&](const std::string& name) { return MatchesAny({pattern}, name); })) {
      continue;
    }
    std::string warning = option + " '" + pattern + "' matches no file";
    if (pattern.find('\\') != std::string::npos) {
      std::string slashed = pattern;
      std::replace(slashed.begin(), slashed.end(), '\\', '/');
      warning += "; patterns separate folders with \"/\": " + option + " '" + slashed + "'";
    }
    warnings.push_back(warning);
  }
  return warnings;
}

}  // namespace publish
