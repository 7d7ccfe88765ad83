#pragma once
// Raw-data names that belong to one thing of the launcher, so that no other command (a font's
// resource name, say) overwrites them.

#include <optional>
#include <string>
#include <string_view>

namespace skinwright {

// What the name holds ("the product name (skinwright brand set)"); nothing when it is free.
std::optional<std::string> ReservedResourceName(std::string_view name);

}  // namespace skinwright
