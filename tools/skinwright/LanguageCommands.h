#pragma once
// The language buttons (skin/LanguageButtons.h): hidden unless the operator shows them, and then
// the player can switch the window to the second language.

#include <filesystem>
#include <string>

#include "ToolError.h"

namespace skinwright {

// Shows or hides the buttons. Showing them is refused (nothing written) while the launcher lacks
// what they need: the buttons' own pictures in the pack, the second language's pictures and its
// string table block. Warns when the second language's pictures are still the default skin's
// while the first language's are the operator's own.
Warnings SetLanguageButtons(const std::filesystem::path& exe, bool shown, bool force);

// "language buttons: on" or "off".
std::string ShowLanguageButtons(const std::filesystem::path& exe);

}  // namespace skinwright
