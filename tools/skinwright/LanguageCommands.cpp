/*
 * Shows the language buttons by storing a marker resource and hides them by removing it. Before
 * showing them it restores the image pack, maps its pictures by id, checks the size of each
 * picture the window needs and then looks for the second language's texts. The marker is stored
 * and the file saved only once all of this has passed. The same picture map then serves to compare
 * both languages' buttons with the default skin for a warning.
 */
#include "LanguageCommands.h"

#include <map>

#include "DefaultSkin.h"
#include "ExecutableFile.h"
#include "engine/formats/StringTable.h"
#include "skin/LanguageButtons.h"
#include "skin/PackFormat.h"
#include "skin/Png.h"
#include "skin/SkinPictures.h"

namespace skinwright {
namespace {

platform::ResourceKey SettingKey() {
  return platform::ResourceKey::Named(platform::ResourceType::RcData,
                                      std::string(skin::kLanguageButtonsResource));
}

// The pack's pictures by id (the entry nearest the end, as the window finds it); empty when the
// launcher has no readable pack.
std::map<std::int32_t, std::span<const std::uint8_t>> PackPictures(
    const std::optional<skin::RestoredPack>& pack) {
  std::map<std::int32_t, std::span<const std::uint8_t>> byId;
  if (!pack) {
    return byId;
  }
  for (const auto& entry : pack->index) {
    // The first entry with a readable picture wins for its id. An entry whose offset yields no PNG
    // does not claim the id, so a later entry with the same id can still supply it.
    if (!byId.contains(entry.id)) {
      if (const auto png = skin::PngAt(pack->body, entry.offset)) {
        byId.emplace(entry.id, *png);
      }
    }
  }
  return byId;
}

// A picture that cannot be decoded counts as not fitting, so the caller reports it along with the
// missing ones instead of failing on it.
bool FitsItsPlace(const skin::SkinPicture& place, std::span<const std::uint8_t> png) {
  try {
    const auto image = skin::DecodePng(png, place.key);
    return skin::Fits(place.size, image.width, image.height);
  } catch (const std::runtime_error&) {
    return false;
  }
}

// The ids of the full-check and start buttons for the language base whose pictures are the
// default skin's.
std::string DefaultOnes(const std::map<std::int32_t, std::span<const std::uint8_t>>& pictures,
                        std::int32_t base, bool* all) {
  // Collects the ids as "a, b" for a message. The flag behind the pointer stays true only if every
  // button picture is present and still the default; a missing picture clears it as well.
  std::string ids;
  *all = true;
  for (const skin::PackButtonPicture& button : skin::kPackButtonPictures) {
    const std::int32_t id = base + button.offset;
    const auto it = pictures.find(id);
    if (it != pictures.end() && IsDefaultSkinPicture(id, it->second)) {
      ids += (ids.empty() ? "" : ", ") + std::to_string(id);
    } else {
      *all = false;
    }
  }
  return ids;
}

}  // namespace

Warnings SetLanguageButtons(const std::filesystem::path& exe, bool shown, bool force) {
  ExecutableFile file = ExecutableFile::OpenForWriting(exe, force);
  auto& resources = file.Resources();
  if (!shown) {
    // Hiding needs none of the checks below, and the result is ignored so that hiding buttons that
    // are already hidden is not an error.
    resources.Remove(SettingKey());
    file.Save();
    return {};
  }

  // Stays empty both when no pack is stored and when the stored one cannot be restored; every
  // needed picture then counts as lacking.
  std::optional<skin::RestoredPack> pack;
  if (const auto stored = resources.Find(platform::ResourceType::RcData, skin::kPackResourceId)) {
    pack = skin::RestorePack(*stored);
  }
  // The map holds spans, not copies, so the pack has to stay alive and unchanged for as long as
  // the pictures are used, which is up to the warning at the end.
  const auto pictures = PackPictures(pack);
  std::string lacking;
  // Goes through all places before refusing, so that one message names every picture to supply.
  for (const auto& place : skin::PackPictures()) {
    const std::int32_t id = std::stoi(place.key);
    const auto it = pictures.find(id);
    if (it == pictures.end() || !FitsItsPlace(place, it->second)) {
      lacking += (lacking.empty() ? "" : ", ") + place.key;
    }
  }
  if (!lacking.empty()) {
    throw ToolError("with the language buttons shown the window needs images " + lacking +
                    " of the image pack, which " + exe.string() +
                    " lacks or holds at a wrong size (see skinwright pack list " + exe.string() +
                    "; every launcher of this version carries the default skin's, which "
                    "skinwright pack extract takes out); nothing was written");
  }
  // The second language's block: its font and the messages a run shows (1 to 8).
  const engine::StringTable strings(resources);
  // An entry with empty text is treated like a missing one, and the first such id ends the command
  // before anything is stored.
  for (std::uint16_t id = 100; id <= 108; ++id) {
    if (strings.Get(id).empty()) {
      throw ToolError(
          "with the language buttons shown players may choose the second language, "
          "but the string table of " +
          exe.string() + " has no entry " + std::to_string(id) +
          " (the second language needs 100 to 108; see skinwright strings show " + exe.string() +
          "); nothing was written");
    }
  }
  resources.Put(SettingKey(), std::vector<std::uint8_t>(skin::kLanguageButtonsOn.begin(),
                                                        skin::kLanguageButtonsOn.end()));
  file.Save();

  // Worked out after the save, because default pictures are worth a remark but are no reason to
  // refuse.
  Warnings warnings;
  bool firstAllDefault = true;
  bool secondAllDefault = true;
  const std::int32_t secondBase = skin::kLanguageBases[1];
  // For the first language the flag matters, for the second the list of ids. If one of the first
  // language's buttons is no longer the default and the second language still has a default one,
  // the warning names just those still default.
  DefaultOnes(pictures, skin::kLanguageBases[0], &firstAllDefault);
  const std::string second = DefaultOnes(pictures, secondBase, &secondAllDefault);
  // An operator who drew the first language's buttons and left the second's as they came.
  if (!firstAllDefault && !second.empty()) {
    warnings.push_back(
        "images " + second +
        " (the second language's full-check and start buttons) are still the "
        "default skin's pictures, while the first language's are your own: "
        "players who choose the second language see ours. Give yours with: "
        "skinwright pack set " +
        exe.string() + " " + std::to_string(secondBase + skin::kPackButtonPictures.front().offset) +
        "=... " + std::to_string(secondBase + skin::kPackButtonPictures.back().offset) + "=...");
  }
  return warnings;
}

std::string ShowLanguageButtons(const std::filesystem::path& exe) {
  const ExecutableFile file = ExecutableFile::Open(exe);
  return std::string("language buttons: ") +
         (skin::LanguageButtonsShown(file.Resources()) ? "on" : "off") + "\n";
}

}  // namespace skinwright
