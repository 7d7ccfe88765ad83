/*
 * Names the button states and decides from the stored resource whether the language buttons show;
 * the resource overload fetches the bytes and leaves the comparison to the other.
 */
#include "skin/LanguageButtons.h"

#include <algorithm>

namespace skin {

std::string_view StateName(ButtonState state) {
  switch (state) {
    case ButtonState::Up:
      return "up";
    case ButtonState::Over:
      return "over";
    case ButtonState::Down:
      return "down";
    case ButtonState::Disabled:
      return "disabled";
  }
  return "up";
}

bool LanguageButtonsShown(std::span<const std::uint8_t> stored) {
  // Lengths are compared as well as bytes, so "on" followed by a newline counts as off.
  return std::equal(stored.begin(), stored.end(), kLanguageButtonsOn.begin(),
                    kLanguageButtonsOn.end(),
                    [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
}

bool LanguageButtonsShown(const platform::ResourceBundle& resources) {
  const auto stored = resources.Find(platform::ResourceType::RcData, kLanguageButtonsResource);
  return stored && LanguageButtonsShown(*stored);
}

}  // namespace skin
