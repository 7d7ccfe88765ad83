/*
 * Lists, stores, extracts and removes single bundle entries that the user addresses by a type and
 * a key given as text. Both texts are turned into one resource key, so the commands agree on what
 * an address means. The two that change the launcher open it for writing, alter the bundle in
 * memory and save last, so an error on the way leaves the file alone. Listing and extracting do
 * not write to the launcher.
 */
#include <charconv>

#include "Commands.h"
#include "ExecutableFile.h"
#include "ToolError.h"
#include "platform/Files.h"

namespace skinwright {
namespace {

// Accepts only text that is a decimal number from end to end: "12a" stops early, "-1" does not
// parse and "70000" exceeds 65535, and all three give nothing. The value is parsed into a wider
// type so that the range can be tested before narrowing.
std::optional<std::uint16_t> ParseNumber(const std::string& text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > 0xFFFF) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

// TYPE is "rcdata", "string" or a number; KEY is a number (an id) or a name.
platform::ResourceKey ParseKey(const std::string& type, const std::string& key) {
  platform::ResourceKey result;
  if (type == "rcdata") {
    result.type = static_cast<std::uint16_t>(platform::ResourceType::RcData);
  } else if (type == "string") {
    // A number that does not parse and the number 0 both end in the error below.
    result.type = static_cast<std::uint16_t>(platform::ResourceType::String);
  } else if (const auto number = ParseNumber(type); number && *number != 0) {
    result.type = *number;
  } else {
    throw ToolError("unknown resource type \"" + type +
                    "\"; use rcdata, string or a number from 1 to 65535");
  }
  if (key.empty()) {
    throw ToolError("the resource key is empty; give an id from 0 to 65535 or a name");
  }
  // A number wins over a name: "42" and "042" both mean id 42, so such a name cannot be addressed
  // here. "70000" is out of range for an id and becomes a name.
  if (const auto id = ParseNumber(key)) {
    result.id = *id;
  } else if (key.size() > 0xFFFF) {
    throw ToolError("the resource name is longer than 65535 bytes");
  } else {
    result.name = key;
  }
  return result;
}

}  // namespace

std::string ListResources(const std::filesystem::path& exe) {
  const ExecutableFile file = ExecutableFile::Open(exe);
  std::string out;
  for (const auto& entry : file.Resources().Entries()) {
    out += entry.key.Describe() + "\t" + std::to_string(entry.data.size()) + " bytes\n";
  }
  return out;
}

void PutResource(const std::filesystem::path& exe, const std::string& type, const std::string& key,
                 const std::filesystem::path& input, bool force) {
  ExecutableFile file = ExecutableFile::OpenForWriting(exe, force);
  const auto resourceKey = ParseKey(type, key);
  std::vector<std::uint8_t> bytes;
  try {
    // Read before the bundle is touched, so an unreadable input changes nothing.
    bytes = platform::ReadWholeFile(input);
  } catch (const platform::FileError& error) {
    throw ToolError(error.what());
  }
  file.Resources().Put(resourceKey, std::move(bytes));
  file.Save();
}

void GetResource(const std::filesystem::path& exe, const std::string& type, const std::string& key,
                 const std::filesystem::path& output) {
  const ExecutableFile file = ExecutableFile::Open(exe);
  const auto resourceKey = ParseKey(type, key);
  const auto bytes = file.Resources().Find(resourceKey);
  // Checked before the output is written, so a wrong key does not replace an existing file.
  if (!bytes) {
    throw ToolError(exe.string() + " has no resource " + resourceKey.Describe());
  }
  try {
    platform::ReplaceFileAtomically(output, *bytes);
  } catch (const platform::FileError& error) {
    throw ToolError(error.what());
  }
}

void RemoveResource(const std::filesystem::path& exe, const std::string& type,
                    const std::string& key, bool force) {
  ExecutableFile file = ExecutableFile::OpenForWriting(exe, force);
  const auto resourceKey = ParseKey(type, key);
  // Removing an absent entry is an error, and it is thrown before the save, so the launcher is not
  // rewritten for nothing.
  if (!file.Resources().Remove(resourceKey)) {
    throw ToolError(exe.string() + " has no resource " + resourceKey.Describe());
  }
  file.Save();
}

}  // namespace skinwright
