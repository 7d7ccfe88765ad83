#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/ResourceBundle.h"

namespace window {

// Makes the font file held in the raw-data resource that a language's font entry names (the
// part of "resource|face" before the "|", any letter case) available to the application.
// `entryId` is the string id of that entry and `launcher` the launcher's path, which the box
// names. A missing resource shows "Failure" with the caption "FindResource", a font that
// registers nothing the same with "AddFontMemResourceEx"; both carry details in plain words
// (the entry, the resource, the face, the skinwright command that mends it) and end the process
// with exit code 1.
void RegisterFontResource(const platform::ResourceBundle& resources, std::uint16_t entryId,
                          const std::u16string& fontEntry, const std::filesystem::path& launcher);

}  // namespace window
