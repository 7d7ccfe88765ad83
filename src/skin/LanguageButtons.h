#pragma once
// The two language buttons of the form (engBtn, secondlangBtn). They stay hidden unless the
// operator asks for them (skinwright languages set EXE on), which stores the raw-data resource
// "language-buttons" holding the text "on". Shown, each takes its four pictures from the image
// pack, so a launcher that keeps them hidden needs none of those ids.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/ResourceBundle.h"

namespace skin {

inline constexpr std::string_view kLanguageButtonsResource = "language-buttons";
inline constexpr std::string_view kLanguageButtonsOn = "on";

// The four pictures of a button, as offsets from its first pack id.
enum class ButtonState : std::int32_t { Up = 0, Over = 1, Down = 2, Disabled = 3 };
inline constexpr std::array kButtonStates = {ButtonState::Up, ButtonState::Over, ButtonState::Down,
                                             ButtonState::Disabled};
std::string_view StateName(ButtonState state);  // "up", "over", "down", "disabled"

struct LanguageButton {
  std::string_view control;  // the form's control
  std::int32_t firstId;      // its up picture; over, down and disabled follow
  std::int32_t base;         // the language base it switches to (the control's Tag)
  std::string_view what;     // for operators
};

inline constexpr std::array kLanguageButtons = {
    LanguageButton{"engBtn", 60, 0, "the first language's button"},
    LanguageButton{"secondlangBtn", 64, 100, "the second language's button"},
};

inline constexpr std::int32_t PictureId(const LanguageButton& button, ButtonState state) {
  return button.firstId + static_cast<std::int32_t>(state);
}

// Whether the stored setting is on. Anything but exactly "on" (a missing or damaged resource
// included) keeps the buttons hidden, as they always were.
bool LanguageButtonsShown(std::span<const std::uint8_t> stored);
bool LanguageButtonsShown(const platform::ResourceBundle& resources);

}  // namespace skin
