#pragma once
// A client as the faulty server offers it: a list of entries with one stream each, and what a
// test looks for in the player's folder afterwards.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/FaultyServer.h"

namespace testing_support {

struct Entry {
  std::string path;  // as listed, "\" between folders
  std::string contents;
  bool critical = false;
  std::int64_t listedSize = -1;  // the size the list gives; -1: the stream's real size
  // The decoded size the list gives: none, the contents' real size (-1), or this.
  std::optional<std::int64_t> decodedSize = std::nullopt;
};

// Serves a list of the entries (and of the self entry) and one stream per entry.
void Publish(FaultyServer& server, const std::vector<Entry>& entries,
             const std::optional<Entry>& self = std::nullopt, std::string timestamp = "10");

// Temporary files of the writer, or a downloaded launcher left beside the running one.
bool HasPartialFiles(const std::filesystem::path& folder);
// Temporary files of the writer ("<name>.part-XXXXXX").
bool HasTemporaries(const std::filesystem::path& folder);

// Every file below `folder` (links not followed) with its contents, by path relative to it.
std::vector<std::pair<std::string, std::string>> Snapshot(const std::filesystem::path& folder);

}  // namespace testing_support
