/*
 * Tells whether a raw-data name is already taken by a particular feature of the launcher, and
 * answers with a phrase that names the feature and the command that manages it.
 */
#include "ReservedNames.h"

#include <algorithm>
#include <cctype>

#include "engine/formats/Branding.h"
#include "engine/formats/TrustedKeys.h"
#include "skin/IconResource.h"
#include "skin/LanguageButtons.h"
#include "skin/SkinPictures.h"

namespace skinwright {
namespace {

// Resource names compare without regard to ASCII case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  // The size test comes first so that the comparison does not run past the end of a shorter text.
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

bool SameNoCase(std::string_view a, std::string_view b) {
  // With equal lengths, a matching prefix is the whole name.
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

}  // namespace

std::optional<std::string> ReservedResourceName(std::string_view name) {
  if (SameNoCase(name, engine::kProductResource)) {
    return "the product name (skinwright brand set)";
  }
  if (SameNoCase(name, skin::kIconResource)) {
    return "the launcher's icon (skinwright icon set)";
  }
  if (SameNoCase(name, engine::kTrustedKeysResource)) {
    return "the keys that may sign the update list (skinwright trust add)";
  }
  if (SameNoCase(name, skin::kLanguageButtonsResource)) {
    return "whether the language buttons are shown (skinwright languages set)";
  }
  // Here the beginning is enough, so the whole family of names is taken; the names above must
  // match in full, so "ICON" is taken but "icon2" is not.
  if (StartsWithNoCase(name, skin::kFormPicturePrefix)) {
    return "a picture of the form (skinwright form set)";
  }
  return std::nullopt;
}

}  // namespace skinwright
