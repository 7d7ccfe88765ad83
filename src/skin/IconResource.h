#pragma once
// The launcher's icon: a square PNG in the raw-data resource "icon", used for the desktop
// shortcut and the window.

#include <cstdint>
#include <string_view>

namespace skin {

inline constexpr std::string_view kIconResource = "icon";
// Desktops show icons from 16 to 256 pixels; a 256×256 picture is sharp at every one of them.
inline constexpr std::uint32_t kRecommendedIconSize = 256;

}  // namespace skin
