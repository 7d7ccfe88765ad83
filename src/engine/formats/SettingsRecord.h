#pragma once
// The embedded settings record: six counted UTF-16LE texts, scrambled with the settings table.
// Shared by the launcher (reading) and skinwright (writing and showing).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

inline constexpr std::uint16_t kSettingsResourceId = 64832;

// The six fields in record order, as raw texts (the switches are not yet interpreted).
struct SettingsRecord {
  std::u16string reserved;
  std::u16string baseUrl;
  std::u16string shortcutName;
  std::u16string noShortcut;
  std::u16string backup;
  std::u16string gamePath;
};

// XOR with the settings table; the same step scrambles and restores.
void ScrambleSettings(std::span<std::uint8_t> bytes);

// Stored (scrambled) bytes to the record. Nothing when a count runs past the end of the bytes.
// Bytes after the sixth field are ignored.
std::optional<SettingsRecord> DecodeSettingsRecord(std::span<const std::uint8_t> stored);

// The record to stored (scrambled) bytes. Throws std::length_error for a field longer than
// 65,535 UTF-16 code units, which the count cannot carry.
std::vector<std::uint8_t> EncodeSettingsRecord(const SettingsRecord& record);

// A switch text is false only when it is exactly "0".
inline bool SwitchIsOn(const std::u16string& text) {
  return text != u"0";
}

}  // namespace engine
