/*
 * Writes and prints the launcher settings kept in an executable as one raw-data resource. Both
 * commands find that resource through the same key and use the engine's record codec, so the text
 * fields are UTF-16 in the record and UTF-8 on the command line. Setting is a read, merge and
 * write: the stored record is decoded, the given options replace its fields, and the whole record
 * is encoded again. Saving is the last step, so a refusal on the way ends the command before the
 * executable is saved.
 */
#include <array>
#include <utility>

#include "BaseAddress.h"
#include "Commands.h"
#include "ExecutableFile.h"
#include "ToolError.h"
#include "engine/formats/Text.h"

namespace skinwright {
namespace {

platform::ResourceKey SettingsKey() {
  return platform::ResourceKey::Id(platform::ResourceType::RcData, engine::kSettingsResourceId);
}

// A given field replaces the stored text; a field not given keeps it.
void Take(std::u16string& field, const std::optional<std::string>& value, const char* option) {
  // An absent option differs from an empty one: an empty value gets past this test and clears the
  // field.
  if (!value) {
    return;
  }
  if (!engine::IsValidUtf8(*value)) {
    throw ToolError(std::string("the value of ") + option + " is not valid UTF-8");
  }
  field = engine::Utf8ToUtf16(*value);
}

}  // namespace

void SetSettings(const std::filesystem::path& exe, const SettingsOptions& options, bool force) {
  ExecutableFile file = ExecutableFile::OpenForWriting(exe, force);
  // Stays empty both when the resource is absent and when its bytes do not decode; the two cases
  // are told apart only for the error text.
  std::optional<engine::SettingsRecord> stored;
  if (const auto bytes = file.Resources().Find(SettingsKey())) {
    stored = engine::DecodeSettingsRecord(*bytes);
  }
  engine::SettingsRecord record;
  if (stored) {
    record = *stored;
  } else {
    // With no record to merge into, the launcher's address and game path have no fallback, so both
    // must be given.
    if (!options.baseUrl || !options.gamePath) {
      const bool damaged = file.Resources().Find(SettingsKey()).has_value();
      throw UsageError(exe.string() + (damaged ? " has damaged settings" : " has no settings yet") +
                       ", so --base-url and --game-path are both needed; nothing was written");
    }
    record.noShortcut = u"0";
    record.backup = u"0";
  }
  Take(record.reserved, options.reserved, "--reserved");
  Take(record.baseUrl, options.baseUrl, "--base-url");
  if (options.baseUrl) {
    // Only a newly given address is checked, so another field can be changed without the stored
    // address being judged again.
    if (const auto problem = BaseAddressProblem(*options.baseUrl)) {
      throw ToolError(*problem + "; " + exe.string() + " was left unchanged");
    }
  }
  Take(record.shortcutName, options.shortcutName, "--shortcut");
  Take(record.noShortcut, options.noShortcut, "--no-shortcut");
  Take(record.backup, options.backup, "--backup");
  Take(record.gamePath, options.gamePath, "--game-path");
  std::vector<std::uint8_t> encoded;
  try {
    // Encoding can refuse a record with a length error, so it runs before Put and Save.
    encoded = engine::EncodeSettingsRecord(record);
  } catch (const std::length_error& error) {
    throw ToolError(error.what());
  }
  file.Resources().Put(SettingsKey(), std::move(encoded));
  file.Save();
}

std::string ShowSettings(const std::filesystem::path& exe) {
  const ExecutableFile file = ExecutableFile::Open(exe);
  const auto stored = file.Resources().Find(SettingsKey());
  if (!stored) {
    throw ToolError(exe.string() + " has no settings; write them with: skinwright settings set " +
                    exe.string() + " --base-url URL --game-path PATH");
  }
  const auto record = engine::DecodeSettingsRecord(*stored);
  if (!record) {
    throw ToolError(exe.string() +
                    " has damaged settings; write them again with: skinwright settings set " +
                    exe.string() + " --base-url URL --game-path PATH");
  }
  // The pointers refer to fields of the local record, which outlives the loop. They also serve as
  // identity: the loop recognises the reserved field by its address, not by its label.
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
    // No launcher reads the reserved field: it is shown only when someone stored text there.
    if (value == &record->reserved && value->empty()) {
      continue;
    }
    out += std::string(name) + ": " + engine::Utf16ToUtf8(*value) + "\n";
  }
  return out;
}

}  // namespace skinwright
