#include <array>
#include <utility>

#include "BaseAddress.h"
#include "Commands.h"
#include "ExecutableFile.h"
#include "ToolError.h"
#include "engine/formats/Text.h"

namespace skinwright {
namespace {

std::u16string FieldText(const std::string& value, const char* option) {
  if (!engine::IsValidUtf8(value)) {
    throw ToolError(std::string("the value of ") + option + " is not valid UTF-8");
  }
  return engine::Utf8ToUtf16(value);
}

}  // namespace

void SetSettings(const std::filesystem::path& exe, const SettingsOptions& options, bool force) {
  ExecutableFile file = ExecutableFile::OpenForWriting(exe, force);
  engine::SettingsRecord record;
  record.reserved = FieldText(options.reserved, "--reserved");
  record.baseUrl = FieldText(options.baseUrl, "--base-url");
  if (const auto problem = BaseAddressProblem(options.baseUrl)) {
    throw ToolError(*problem + "; " + exe.string() + " was left unchanged");
  }
  record.shortcutName = FieldText(options.shortcutName, "--shortcut");
  record.noShortcut = FieldText(options.noShortcut, "--no-shortcut");
  record.backup = FieldText(options.backup, "--backup");
  record.gamePath = FieldText(options.gamePath, "--game-path");
  std::vector<std::uint8_t> stored;
  try {
    stored = engine::EncodeSettingsRecord(record);
  } catch (const std::length_error& error) {
    throw ToolError(error.what());
  }
  file.Resources().Put(
      platform::ResourceKey::Id(platform::ResourceType::RcData, engine::kSettingsResourceId),
      std::move(stored));
  file.Save();
}

std::string ShowSettings(const std::filesystem::path& exe) {
  const ExecutableFile file = ExecutableFile::Open(exe);
  const auto stored =
      file.Resources().Find(platform::ResourceType::RcData, engine::kSettingsResourceId);
  if (!stored) {
    throw ToolError(exe.string() + " has no settings; write them with: skinwright settings set " +
                    exe.string() + " --base-url URL --game-path PATH");
  }
  const auto record = engine::DecodeSettingsRecord(*stored);
  if (!record) {
    throw ToolError(exe.string() +
                    " has damaged settings; write them again with: skinwright settings set");
  }
  const std::array<std::pair<const char*, const std::u16string*>, 6> fields = {{
      {"reserved", &record->reserved},
      {"baseUrl", &record->baseUrl},
      {"shortcutName", &record->shortcutName},
      {"noShortcut", &record->noShortcut},
      {"backup", &record->backup},
      {"gamePath", &record->gamePath},
  }};
  std::string out;
  for (const auto& [name, value] : fields) {
    out += std::string(name) + ": " + engine::Utf16ToUtf8(*value) + "\n";
  }
  return out;
}

}  // namespace skinwright
