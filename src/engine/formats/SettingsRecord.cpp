#include "engine/formats/SettingsRecord.h"

#include <stdexcept>

#include "engine/formats/SettingsTable.h"
#include "platform/ByteIO.h"

namespace engine {
namespace {

constexpr const char* kFieldNames[] = {"reserved",   "baseUrl", "shortcutName",
                                       "noShortcut", "backup",  "gamePath"};

std::array<std::u16string*, 6> FieldsOf(SettingsRecord& r) {
  return {&r.reserved, &r.baseUrl, &r.shortcutName, &r.noShortcut, &r.backup, &r.gamePath};
}

}  // namespace

void ScrambleSettings(std::span<std::uint8_t> bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] ^= kSettingsTable[i % kSettingsTableSize];
  }
}

std::optional<SettingsRecord> DecodeSettingsRecord(std::span<const std::uint8_t> stored) {
  std::vector<std::uint8_t> plain(stored.begin(), stored.end());
  ScrambleSettings(plain);
  SettingsRecord record;
  std::size_t pos = 0;
  for (std::u16string* field : FieldsOf(record)) {
    const auto count = platform::ReadLE<std::uint16_t>(plain, pos);
    if (!count || plain.size() - (pos + 2) < std::size_t{*count} * 2) {
      return std::nullopt;
    }
    pos += 2;
    field->resize(*count);
    for (std::size_t i = 0; i < *count; ++i) {
      (*field)[i] = static_cast<char16_t>(*platform::ReadLE<std::uint16_t>(plain, pos));
      pos += 2;
    }
  }
  return record;
}

std::vector<std::uint8_t> EncodeSettingsRecord(const SettingsRecord& record) {
  SettingsRecord copy = record;
  std::vector<std::uint8_t> out;
  std::size_t index = 0;
  for (const std::u16string* field : FieldsOf(copy)) {
    if (field->size() > 0xFFFF) {
      throw std::length_error(std::string("The field ") + kFieldNames[index] +
                              " is longer than 65535 UTF-16 code units");
    }
    platform::AppendLE<std::uint16_t>(out, static_cast<std::uint16_t>(field->size()));
    for (char16_t unit : *field) {
      platform::AppendLE<std::uint16_t>(out, unit);
    }
    ++index;
  }
  ScrambleSettings(out);
  return out;
}

}  // namespace engine
