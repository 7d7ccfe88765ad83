#pragma once
// Every picture the window reads, where it goes and the size it must have: the image pack's
// ids (the background, per language the full-check and start buttons, and the language buttons
// when they are shown) and the form's pictures (the other buttons and the progress bars). Sizes
// come from the form's layout.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skin {

// The language bases the window offers: image ids and string ids are relative to them.
inline constexpr std::int32_t kLanguageBases[] = {0, 100};

struct PictureSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t framesCount = 1;  // above 1: a strip of that many frames fits too
  bool upTo = false;              // any size up to width × height fits
};

struct SkinPicture {
  std::string key;   // the pack id ("-1", "54") or the form picture's name ("CloseBtn.up")
  std::string what;  // for operators: "the start button at rest and pressed (first language)"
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
