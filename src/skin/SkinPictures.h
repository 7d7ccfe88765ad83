#pragma once
// Every picture the window reads, where it goes and the size it must have: the image pack's
// ids (the background, per language the full-check and start buttons, and the language buttons
// when they are shown) and the form's pictures (the other buttons and the progress bars). Sizes
// come from the form's layout.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skin {

// The language bases the window offers: image ids and string ids are relative to them.
inline constexpr std::int32_t kLanguageBases[] = {0, 100};

// The window's background in the image pack.
inline constexpr std::int32_t kBackgroundId = -1;

// The full-check and start buttons take three pictures each from the image pack, per language;
// the one at rest serves for pressed too.
enum class PackButtonState { Disabled, UpAndDown, Over };

struct PackButtonPicture {
  std::int32_t offset;       // the pack id, relative to the language base
  std::string_view control;  // the form's control
  PackButtonState state;
};

inline constexpr std::array kPackButtonPictures = {
    PackButtonPicture{50, "FullCheckBtn", PackButtonState::Disabled},
    PackButtonPicture{51, "FullCheckBtn", PackButtonState::UpAndDown},
    PackButtonPicture{52, "FullCheckBtn", PackButtonState::Over},
    PackButtonPicture{53, "StartBtn", PackButtonState::Disabled},
    PackButtonPicture{54, "StartBtn", PackButtonState::UpAndDown},
    PackButtonPicture{55, "StartBtn", PackButtonState::Over},
};

// For operators: "50 to 55", the two buttons' ids for a language base; "60 to 67", the
// language buttons' ids.
std::string PackButtonIds(std::int32_t base);
std::string LanguageButtonIds();

struct PictureSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t framesCount = 1;  // above 1: a strip of that many frames fits too
  bool upTo = false;              // any size up to width × height fits
};

struct SkinPicture {
  std::string key;   // the pack id ("-1", "54") or the form picture's name ("CloseBtn.up")
  std::string what;  // for operators: "the start button at rest and pressed (first language)"
  std::string_view control;  // the form's control it goes to
  PictureSize size;
  bool onlyWithLanguageButtons = false;  // read only when the language buttons are shown
};

// The pack's ids the window reads, in id order.
const std::vector<SkinPicture>& PackPictures();
std::optional<SkinPicture> PackPicture(std::int32_t id);

// The form's pictures, "<control>.<state>" for buttons and "<bar>.<part>" for progress bars,
// each stored as the raw-data resource "form/<name>".
inline constexpr std::string_view kFormPicturePrefix = "form/";
const std::vector<SkinPicture>& FormPictures();
std::optional<SkinPicture> FormPicture(std::string_view name);

bool Fits(const PictureSize& size, std::uint32_t width, std::uint32_t height);

// "38x24", "up to 495x23", "201x40, or a strip of 60 frames: 201x2400".
std::string Describe(const PictureSize& size);
std::string Extent(std::uint32_t width, std::uint32_t height);

}  // namespace skin
