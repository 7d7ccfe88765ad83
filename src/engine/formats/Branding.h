#pragma once
// The product name an operator gives the launcher (skinwright brand set --name): the window's
// title and class, the desktop entry's comment ("Play <name>") and the terminal mode's prefix.
// It travels in the resource bundle as the raw-data resource "product", UTF-8 text.

#include <string>
#include <string_view>

#include "platform/ResourceBundle.h"

namespace engine {

// The resource that holds the product name.
inline constexpr std::string_view kProductResource = "product";
// The name when the operator gave none and the launcher has no shortcut name either.
inline constexpr std::u16string_view kDefaultProductName = u"Orvane Quillmoor";
// The longest product name kept, in UTF-16 units; longer ones are cut between characters.
inline constexpr std::size_t kMaxProductNameUnits = 64;

// The product name: the "product" resource when it holds well-formed UTF-8 with at least one
// visible character (control characters dropped, surrounding blanks trimmed), else the
// shortcut name when there is one, else the default name.
std::u16string ProductName(const platform::ResourceBundle& resources,
                           const std::u16string& shortcutName);

}  // namespace engine
