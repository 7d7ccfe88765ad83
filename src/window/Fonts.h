#pragma once
#include <string>

#include "platform/ResourceBundle.h"

namespace window {

// Makes the font file held in the raw-data resource of this name (any letter case) available
// to the application. A missing resource shows "Failure" with the caption "FindResource", a font
// that registers nothing the same with "AddFontMemResourceEx"; both end the process with exit
// code 1.
void RegisterFontResource(const platform::ResourceBundle& resources, const std::u16string& name);

}  // namespace window
