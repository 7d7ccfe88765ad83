/*
 * Chooses the launcher's product name from three sources in turn: the bundled resource, the
 * shortcut name, the built-in default. Cleaned filters the first two, and an empty result passes
 * the choice on to the next source.
 */
#include "engine/formats/Branding.h"

#include "engine/formats/Text.h"

namespace engine {
namespace {

std::u16string Cleaned(std::u16string_view text) {
  std::u16string kept;
  for (char16_t c : text) {
    if (c >= 0x20 && c != 0x7F) {
      kept.push_back(c);
    }
  }
  // Blanks are trimmed after control characters are dropped, so blanks that stood behind a control
  // character go too. For two blanks, "Ab" and one blank, first is 2 and the length is 3 - 2 + 1 =
  // 2.
  const auto first = kept.find_first_not_of(u' ');
  if (first == std::u16string::npos) {
    return {};
  }
  kept = kept.substr(first, kept.find_last_not_of(u' ') - first + 1);
  if (kept.size() > kMaxProductNameUnits) {
    std::size_t cut = kMaxProductNameUnits;
    if (kept[cut - 1] >= 0xD800 && kept[cut - 1] <= 0xDBFF) {
      --cut;  // never half a surrogate pair
    }
    kept.resize(cut);
  }
  return kept;
}

}  // namespace

std::u16string ProductName(const platform::ResourceBundle& resources,
                           const std::u16string& shortcutName) {
  if (const auto stored = resources.Find(platform::ResourceType::RcData, kProductResource)) {
    const std::string_view bytes(reinterpret_cast<const char*>(stored->data()), stored->size());
    if (IsValidUtf8(bytes)) {
      if (std::u16string name = Cleaned(Utf8ToUtf16(bytes)); !name.empty()) {
        return name;
      }
    }
  }
  if (std::u16string name = Cleaned(shortcutName); !name.empty()) {
    return name;
  }
  return std::u16string(kDefaultProductName);
}

}  // namespace engine
