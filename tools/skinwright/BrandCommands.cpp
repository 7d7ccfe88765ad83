/*
 * Keeps a launcher's product name and icon as two named raw-data resources and reports what is
 * stored. Both setters follow one order: open the executable, check the input, put the resource,
 * save. The input checks throw before anything is saved, so refused input leaves the file on disk
 * as it was. The report opens the file for reading only and puts a placeholder where a resource is
 * absent or the icon cannot be decoded.
 */
#include "BrandCommands.h"

#include "ExecutableFile.h"
#include "engine/formats/Branding.h"
#include "engine/formats/SettingsRecord.h"
#include "engine/formats/Text.h"
#include "platform/Files.h"
#include "skin/IconResource.h"
#include "skin/Png.h"

namespace skinwright {
namespace {

platform::ResourceKey ProductKey() {
  return platform::ResourceKey::Named(platform::ResourceType::RcData,
                                      std::string(engine::kProductResource));
}

platform::ResourceKey IconKey() {
  return platform::ResourceKey::Named(platform::ResourceType::RcData,
                                      std::string(skin::kIconResource));
}

// Strips spaces only, at both ends: in "  My Game " the first other character is at 2 and the last
// at 8, so 8 - 2 + 1 = 7 characters are kept. Text of nothing but spaces gives an empty string.
std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

void SetProductName(const std::filesystem::path& exe, const std::string& name, bool force) {
  ExecutableFile file = ExecutableFile::OpenForWriting(exe, force);
  if (!engine::IsValidUtf8(name)) {
    throw ToolError("the product name is not valid UTF-8");
  }
  // The cast keeps the bytes of non-ASCII UTF-8 letters, which are negative where char is signed,
  // from counting as below 0x20.
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      throw ToolError("the product name holds a control character (a tab or a line break?)");
    }
  }
  const std::string kept = Trimmed(name);
  if (kept.empty()) {
    throw ToolError(
        "the product name is empty; to show the shortcut name again, remove the "
        "stored one with: skinwright resource remove " +
        exe.string() + " rcdata " + std::string(engine::kProductResource));
  }
  // The limit counts UTF-16 units of the trimmed name, not its UTF-8 bytes; a character outside
  // the Basic Multilingual Plane, such as an emoji, counts as two.
  if (const auto units = engine::Utf8ToUtf16(kept).size(); units > engine::kMaxProductNameUnits) {
    throw ToolError("the product name is " + std::to_string(units) +
                    " characters long; the launcher shows at most " +
                    std::to_string(engine::kMaxProductNameUnits));
  }
  file.Resources().Put(ProductKey(), std::vector<std::uint8_t>(kept.begin(), kept.end()));
  file.Save();
}

std::string ShowBrand(const std::filesystem::path& exe) {
  const ExecutableFile file = ExecutableFile::Open(exe);
  const auto& resources = file.Resources();
  std::string out = "name: ";
  if (const auto stored = resources.Find(ProductKey())) {
    out += std::string(stored->begin(), stored->end()) + "\n";
  } else {
    out += "(none)\n";
  }
  // Stays empty when the settings are absent or do not decode, so the name is then worked out
  // without a shortcut name.
  std::u16string shortcut;
  if (const auto settings =
          resources.Find(platform::ResourceType::RcData, engine::kSettingsResourceId)) {
    if (const auto record = engine::DecodeSettingsRecord(*settings)) {
      shortcut = record->shortcutName;
    }
  }
  out += "shown as: " + engine::Utf16ToUtf8(engine::ProductName(resources, shortcut)) +
         " (the name if there is one, else the shortcut name, else the default)\n";
  out += "icon: ";
  if (const auto icon = resources.Find(IconKey())) {
    // A damaged icon must not end the report, because the name lines gathered so far are still
    // wanted.
    try {
      const auto image = skin::DecodePng(*icon, "icon");
      out += std::to_string(image.width) + "x" + std::to_string(image.height) + "\n";
    } catch (const std::runtime_error&) {
      out += "(not a readable PNG)\n";
    }
  } else {
    out += "(none)\n";
  }
  return out;
}

Warnings SetIcon(const std::filesystem::path& exe, const std::filesystem::path& png, bool force) {
  ExecutableFile file = ExecutableFile::OpenForWriting(exe, force);
  std::vector<std::uint8_t> bytes;
  skin::RgbaImage image;
  try {
    bytes = platform::ReadWholeFile(png);
    image = skin::DecodePng(bytes, png.string());
  } catch (const std::runtime_error& error) {
    throw ToolError(error.what());
  }
  const std::string best =
      std::to_string(skin::kRecommendedIconSize) + "x" + std::to_string(skin::kRecommendedIconSize);
  // A square image is also what lets the size warning below look at the width alone.
  if (image.width != image.height) {
    throw ToolError(png.string() + " is " + std::to_string(image.width) + "x" +
                    std::to_string(image.height) + "; an icon must be square (" + best +
                    " is best); nothing was written");
  }
  // The PNG goes in byte for byte as read; it was decoded only to prove it readable and to learn
  // its size. The bytes are moved away here, so later code may use only the decoded image.
  file.Resources().Put(IconKey(), std::move(bytes));
  file.Save();
  Warnings warnings;
  if (image.width < skin::kRecommendedIconSize) {
    warnings.push_back("the icon is " + std::to_string(image.width) + "x" +
                       std::to_string(image.height) +
                       "; desktops that show it larger blur it: " + best + " is best");
  }
  return warnings;
}

}  // namespace skinwright
