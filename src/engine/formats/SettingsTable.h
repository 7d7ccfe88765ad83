#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace engine {

inline constexpr std::size_t kSettingsTableSize = 512;

// The table shared by the launcher and skinwright: stored byte i = plain byte i XOR table[i % 512].
extern const std::array<std::uint8_t, kSettingsTableSize> kSettingsTable;

}  // namespace engine
