#include <string_view>

#include "Commands.h"
#include "ExecutableFile.h"
#include "StringsFile.h"
#include "ToolError.h"
#include "platform/Files.h"

namespace skinwright {

void SetStrings(const std::filesystem::path& exe, const std::filesystem::path& stringsFile,
                bool force) {
  ExecutableFile file = ExecutableFile::OpenForWriting(exe, force);
  std::vector<std::uint8_t> bytes;
  try {
    bytes = platform::ReadWholeFile(stringsFile);
  } catch (const platform::FileError& error) {
    throw ToolError(error.what());
  }
  const auto entries =
      ParseStringsFile(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                       stringsFile.string());
  auto& resources = file.Resources();
  resources.RemoveType(platform::ResourceType::String);
  for (const auto& [id, text] : entries) {
    if (!text.empty()) {  // a missing id reads as the empty text anyway
      resources.Put(platform::ResourceKey::Id(platform::ResourceType::String, id),
                    std::vector<std::uint8_t>(text.begin(), text.end()));
    }
  }
  file.Save();
}

std::string ShowStrings(const std::filesystem::path& exe) {
  const ExecutableFile file = ExecutableFile::Open(exe);
  StringEntries entries;
  for (const auto& entry : file.Resources().Entries()) {
    if (entry.key.type == static_cast<std::uint16_t>(platform::ResourceType::String) &&
        entry.key.name.empty()) {
      entries.emplace(entry.key.id, std::string(entry.data.begin(), entry.data.end()));
    }
  }
  return FormatStringsFile(entries);
}

}  // namespace skinwright
