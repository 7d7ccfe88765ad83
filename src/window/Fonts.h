#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/formats/Dialogs.h"
#include "platform/ResourceBundle.h"

namespace window {

// Makes the font file held in the raw-data resource that a language's font entry names (the
// part of "resource|face" before the "|", any letter case) available to the application.
// `entryId` is the string id of that entry and `launcher` the launcher's path, which the box
// names. A missing resource shows "Failure" with the caption "FindResource", a font that
// registers nothing the same with "AddFontMemResourceEx", through `dialogs`; both carry details
// in plain words (the entry, the resource, the face, the skinwright command that mends it), and
// the launcher cannot start: false.
bool RegisterFontResource(const platform::ResourceBundle& resources, std::uint16_t entryId,
                          const std::u16string& fontEntry, const std::filesystem::path& launcher,
                          engine::Dialogs& dialogs);

}  // namespace window
