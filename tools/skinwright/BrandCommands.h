#pragma once
// Branding: the product name that the window's title and class, the desktop entry and the
// terminal mode show, and the icon of the shortcut and the window.

#include <filesystem>
#include <string>

#include "ToolError.h"

namespace skinwright {

// Stores NAME as the raw-data resource "product" (UTF-8), after checking that the launcher
// will show it as given.
void SetProductName(const std::filesystem::path& exe, const std::string& name, bool force);

// The stored product name, the name the launcher shows, and the icon's size.
std::string ShowBrand(const std::filesystem::path& exe);

// Stores the PNG as the raw-data resource "icon": square, ideally 256×256 (a warning says so).
Warnings SetIcon(const std::filesystem::path& exe, const std::filesystem::path& png, bool force);

}  // namespace skinwright
