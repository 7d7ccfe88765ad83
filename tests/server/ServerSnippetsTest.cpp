// The server snippets and docs/deploy.md tell operators the same place for each file: the line
// that includes a snippet, as its own comment gives it, is the line the deployment page gives.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;

TEST(ServerSnippets, TheIncludeLineOfEachSnippetIsTheOneTheDeploymentPageGives) {
  const fs::path source = LAUNCHER_SOURCE_DIR;
  const std::string deploy = ReadFile(source / "docs/deploy.md");
  const struct {
    const char* snippet;
    std::regex includeLine;  // in the snippet's comment; group 1 is the line itself
  } cases[] = {
      {"server/php-fpm/launcher-pool.conf", std::regex(R"(\n;\s+(include = \S+))")},
      {"server/nginx/launcher-location.conf", std::regex(R"(\n#\s+(include \S+;))")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.snippet);
    const std::string text = ReadFile(source / c.snippet);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(text, match, c.includeLine)) << text;
    const std::string line = match[1].str();
    EXPECT_NE(line.find(fs::path(c.snippet).filename().string()), std::string::npos) << line;
    EXPECT_NE(deploy.find(line), std::string::npos) << line << " is not in docs/deploy.md";
  }
}

}  // namespace
