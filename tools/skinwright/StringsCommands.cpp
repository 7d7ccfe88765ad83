/*
 * Replaces the launcher's string table from a text file and prints it back in the same format. The
 * parsed entries are checked against the fonts the executable holds before the old table is
 * removed, since each language block names its font in its first entry. The table is replaced as a
 * whole, then saved, and only then checked for gaps that concern the second language. Those gaps
 * give a warning, while a font problem refuses the command.
 */
#include <string_view>

#include "Commands.h"
#include "ExecutableFile.h"
#include "FontFaces.h"
#include "StringsFile.h"
#include "ToolError.h"
#include "platform/Files.h"
#include "skin/LanguageButtons.h"

namespace skinwright {
namespace {

// The fonts the launcher holds: every named raw-data resource that is a font file, with its
// faces, as "\"Quattrocento|Quattrocento\"" entries an operator can write.
std::string FontEntriesHeld(const platform::ResourceBundle& resources) {
  std::string held;
  // The cheap tests on type and name come first, so only named raw data is examined as a font. A
  // resource whose faces list no family adds nothing to the text.
  for (const auto& entry : resources.Entries()) {
    if (entry.key.type != static_cast<std::uint16_t>(platform::ResourceType::RcData) ||
        entry.key.name.empty() || !LooksLikeFont(entry.data)) {
      continue;
    }
    for (const auto& face : FacesInFontData(entry.data)) {
      if (!face.families.empty()) {
        held +=
            (held.empty() ? "\"" : ", \"") + entry.key.name + "|" + face.families.front() + "\"";
      }
    }
  }
  return held;
}

// Entry 0 of each language block names the labels' font as "resource|face". The window
// registers every such resource when it starts and cannot start without it, so a table whose
// entry 0 names a font the launcher does not hold is refused, as font set refuses a face the
// font lacks.
void CheckFontEntries(const StringEntries& entries, const platform::ResourceBundle& resources,
                      const std::filesystem::path& exe, const std::filesystem::path& file) {
  const std::string where = " of " + file.string();
  const std::string refused = "; nothing was written";
  // A lambda, so the fonts are searched and parsed only when a message needs the list; a table
  // that passes never pays for it. The two fixed parts above keep the messages alike.
  auto offer = [&] {
    const std::string held = FontEntriesHeld(resources);
    return held.empty() ? std::string(" (" + exe.string() + " holds no font yet)")
                        : " (" + exe.string() + " holds " + held + ")";
  };
  // Tested apart from the loop, which takes a missing entry as the end of the blocks and would
  // otherwise accept a table with no font at all.
  const auto first = entries.find(0);
  if (first == entries.end() || first->second.empty()) {
    throw ToolError("entry 0" + where + " is missing; it names the labels' font as RESOURCE|FACE" +
                    offer() + refused);
  }
  // The counter is wider than the 16-bit ids on purpose: after 65500 it becomes 65600 and ends the
  // loop, where a 16-bit counter would wrap round to 64 and go on.
  for (std::uint32_t base = 0; base <= 0xFFFF; base += 100) {
    const auto entry = entries.find(static_cast<std::uint16_t>(base));
    if (entry == entries.end() || entry->second.empty()) {
      break;  // the language blocks end here
    }
    const std::string& spec = entry->second;
    const std::string id = "entry " + std::to_string(base) + where + " (\"" + spec + "\")";
    const auto bar = spec.find('|');
    // Both sides of the bar must hold text. In "Quattrocento|Quattrocento" the bar is at 12 of 25
    // characters, so the name is the first 12 and the face starts at 13. A bar at 0 leaves no
    // name, and one at the end leaves no face.
    if (bar == std::string::npos || bar == 0 || bar + 1 == spec.size()) {
      throw ToolError(id + " must name the labels' font as RESOURCE|FACE" + offer() + refused);
    }
    const std::string name = spec.substr(0, bar);
    const std::string face = spec.substr(bar + 1);
    const auto font = resources.Find(platform::ResourceType::RcData, name);
    if (!font) {
      throw ToolError(id + " names the font resource \"" + name + "\", which " + exe.string() +
                      " does not hold" + offer() +
                      ". Name a font it holds, or embed this one first with: skinwright resource "
                      "put " +
                      exe.string() + " rcdata " + name + " FONT.otf" + refused);
    }
    // Data that does not look like a font is never parsed; it yields an empty list and so shares
    // the refusal below with a font in which no faces are found.
    const auto faces = LooksLikeFont(*font) ? FacesInFontData(*font) : std::vector<FontFace>{};
    if (faces.empty()) {
      throw ToolError(id + " names the resource \"" + name + "\", which is no font file" + offer() +
                      refused);
    }
    if (MatchingFamily(faces, face).empty()) {
      throw ToolError(id + " names the face \"" + face + "\", but the font \"" + name +
                      "\" has the faces " + DescribeFaces(faces) + refused);
    }
  }
}

}  // namespace

Warnings SetStrings(const std::filesystem::path& exe, const std::filesystem::path& stringsFile,
                    bool force) {
  ExecutableFile file = ExecutableFile::OpenForWriting(exe, force);
  std::vector<std::uint8_t> bytes;
  try {
    bytes = platform::ReadWholeFile(stringsFile);
  } catch (const platform::FileError& error) {
    throw ToolError(error.what());
  }
  const auto entries =
      ParseStringsFile(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                       stringsFile.string());
  auto& resources = file.Resources();
  // Must come before RemoveType and Save: it throws on the first bad block, while the executable
  // on disk still has its old table.
  CheckFontEntries(entries, resources, exe, stringsFile);
  // The old strings go first because the new table may have fewer ids; without this, an id left
  // out of the file would keep its old text.
  resources.RemoveType(platform::ResourceType::String);
  for (const auto& [id, text] : entries) {
    if (!text.empty()) {  // a missing id reads as the empty text anyway
      resources.Put(platform::ResourceKey::Id(platform::ResourceType::String, id),
                    std::vector<std::uint8_t>(text.begin(), text.end()));
    }
  }
  file.Save();

  Warnings warnings;
  // Checked after the save, because the table is usable for the first language even when the
  // second is incomplete.
  if (skin::LanguageButtonsShown(resources)) {
    // Players who choose the second language need its block: the font and messages 1 to 8.
    for (std::uint16_t id = 100; id <= 108; ++id) {
      const auto entry = entries.find(id);
      if (entry == entries.end() || entry->second.empty()) {
        warnings.push_back("the language buttons are shown, but " + stringsFile.string() +
                           " has no entry " + std::to_string(id) +
                           " (the second language needs 100 to 108): players who choose it get "
                           "an error. Add the entries, or hide the buttons with: skinwright "
                           "languages set " +
                           exe.string() + " off");
        // One warning is enough: it names the first missing id and the full range, so a block that
        // is absent altogether does not give nine of them.
        break;
      }
    }
  }
  return warnings;
}

std::string ShowStrings(const std::filesystem::path& exe) {
  const ExecutableFile file = ExecutableFile::Open(exe);
  StringEntries entries;
  for (const auto& entry : file.Resources().Entries()) {
    // The file format identifies strings by number, so string resources stored under a name are
    // left out.
    if (entry.key.type == static_cast<std::uint16_t>(platform::ResourceType::String) &&
        entry.key.name.empty()) {
      entries.emplace(entry.key.id, std::string(entry.data.begin(), entry.data.end()));
    }
  }
  return FormatStringsFile(entries);
}

}  // namespace skinwright
