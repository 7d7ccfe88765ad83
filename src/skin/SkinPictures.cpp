/*
 * Lists the pictures of a skin with their keys, descriptions, controls and sizes, and checks a
 * picture's size against its place. Two tables are derived from the form: pack pictures keyed by
 * number, and form pictures keyed by control name plus a state or part. Each is built when first
 * asked for and then kept, and lookups search it by key and return a copy. Fits and Describe read
 * the same PictureSize, so a change to the size rule belongs in both.
 */
#include "skin/SkinPictures.h"

#include <algorithm>

#include "skin/FormLayout.h"
#include "skin/LanguageButtons.h"

namespace skin {
namespace {

PictureSize SizeOf(const FormControl& control) {
  return {static_cast<std::uint32_t>(control.width), static_cast<std::uint32_t>(control.height),
          control.framesCount, false};
}

const FormControl& Control(std::string_view name) {
  // The result is dereferenced unchecked, so a control renamed in the form must be renamed in the
  // picture tables too.
  return *FindControl(name);  // the names below are the form's own
}

std::string StateDescription(ButtonState state) {
  switch (state) {
    case ButtonState::Up:
      return "at rest";
    case ButtonState::Over:
      return "under the pointer";
    case ButtonState::Down:
      return "pressed";
    case ButtonState::Disabled:
      return "disabled";
  }
  return {};
}

std::string StateDescription(PackButtonState state) {
  switch (state) {
    case PackButtonState::Disabled:
      return "disabled";
    case PackButtonState::UpAndDown:
      return "at rest and pressed";
    case PackButtonState::Over:
      return "under the pointer";
  }
  return {};
}

std::vector<SkinPicture> BuildPackPictures() {
  std::vector<SkinPicture> pictures;
  const FormControl& background = Control("background");
  pictures.push_back({std::to_string(kBackgroundId), std::string(background.what), background.name,
                      SizeOf(background)});
  for (std::size_t language = 0; language < std::size(kLanguageBases); ++language) {
    const char* which = language == 0 ? "first language" : "second language";
    for (const PackButtonPicture& picture : kPackButtonPictures) {
      const FormControl& button = Control(picture.control);
      // The key is the language's base plus the picture's offset, so both languages share one
      // table of offsets and the same button sizes.
      pictures.push_back(
          {std::to_string(kLanguageBases[language] + picture.offset),
           std::string(button.what) + ", " + StateDescription(picture.state) + " (" + which + ")",
           button.name, SizeOf(button)});
    }
  }
  for (const LanguageButton& button : kLanguageButtons) {
    for (const ButtonState state : kButtonStates) {
      pictures.push_back({std::to_string(PictureId(button, state)),
                          std::string(button.what) + ", " + StateDescription(state), button.control,
                          SizeOf(Control(button.control)), true});
    }
  }
  // Sorted by number, since as text "100" would come before "64". Every key in this table must
  // therefore be a whole number.
  std::sort(pictures.begin(), pictures.end(), [](const SkinPicture& a, const SkinPicture& b) {
    return std::stoi(a.key) < std::stoi(b.key);
  });
  return pictures;
}

std::vector<SkinPicture> BuildFormPictures() {
  std::vector<SkinPicture> pictures;
  for (const FormControl& control : kFormControls) {
    const std::string name(control.name);
    const std::string what(control.what);
    if (control.kind == ControlKind::FormButton) {
      // Gives four keys per button, such as "CloseBtn.up" and "CloseBtn.disabled", in the form's
      // order; unlike the pack table, this one is not sorted.
      for (const ButtonState state : kButtonStates) {
        pictures.push_back({name + "." + std::string(StateName(state)),
                            what + ", " + StateDescription(state), control.name, SizeOf(control)});
      }
    } else if (control.kind == ControlKind::ProgressBar) {
      // The peak and the decoration may be smaller than the bar, so they get a copy of its size
      // that acts as a limit; the background and the full bar must match it exactly.
      PictureSize upTo = SizeOf(control);
      upTo.upTo = true;
      pictures.push_back(
          {name + ".background", what + ", drawn first", control.name, SizeOf(control)});
      pictures.push_back({name + ".bar", what + ", the full bar, of which the done part shows",
                          control.name, SizeOf(control)});
      pictures.push_back(
          {name + ".peak", what + ", drawn centred on the moving edge", control.name, upTo});
      pictures.push_back(
          {name + ".decoration", what + ", drawn over everything", control.name, upTo});
    }
  }
  return pictures;
}

std::optional<SkinPicture> FindPicture(const std::vector<SkinPicture>& pictures,
                                       std::string_view key) {
  const auto it = std::find_if(pictures.begin(), pictures.end(),
                               [&](const SkinPicture& picture) { return picture.key == key; });
  return it == pictures.end() ? std::nullopt : std::optional<SkinPicture>(*it);
}

}  // namespace

const std::vector<SkinPicture>& PackPictures() {
  // A local static is initialised once, even with several threads calling, and the returned
  // reference stays valid until the program ends.
  static const std::vector<SkinPicture> pictures = BuildPackPictures();
  return pictures;
}

std::optional<SkinPicture> PackPicture(std::int32_t id) {
  // Keys are stored as decimal text, so the id is turned into the same form; an unknown id gives
  // nothing.
  return FindPicture(PackPictures(), std::to_string(id));
}

const std::vector<SkinPicture>& FormPictures() {
  static const std::vector<SkinPicture> pictures = BuildFormPictures();
  return pictures;
}

std::optional<SkinPicture> FormPicture(std::string_view name) {
  return FindPicture(FormPictures(), name);
}

bool Fits(const PictureSize& size, std::uint32_t width, std::uint32_t height) {
  if (size.upTo) {
    return width <= size.width && height <= size.height;
  }
  // The width must match exactly, while the height may be one frame or the whole strip: StartBtn,
  // 201x40 with 60 frames, takes 201x40 or 201x2400 and nothing between. The product is made in 64
  // bits so that it can't wrap into a false match.
  return width == size.width &&
         (height == size.height ||
          (size.framesCount > 1 && static_cast<std::uint64_t>(height) ==
                                       static_cast<std::uint64_t>(size.height) * size.framesCount));
}

std::string PackButtonIds(std::int32_t base) {
  // Takes the first and last table rows as the ends of the range, so the rows must stay ordered by
  // offset.
  return std::to_string(base + kPackButtonPictures.front().offset) + " to " +
         std::to_string(base + kPackButtonPictures.back().offset);
}

std::string LanguageButtonIds() {
  // With first ids 60 and 64 and four states each, this gives "60 to 67". One range is right only
  // while the buttons' ids follow on from each other.
  return std::to_string(PictureId(kLanguageButtons.front(), ButtonState::Up)) + " to " +
         std::to_string(PictureId(kLanguageButtons.back(), ButtonState::Disabled));
}

std::string Extent(std::uint32_t width, std::uint32_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

std::string Describe(const PictureSize& size) {
  if (size.upTo) {
    return "up to " + Extent(size.width, size.height);
  }
  std::string text = Extent(size.width, size.height);
  if (size.framesCount > 1) {
    // For StartBtn the text reads "201x40, or a strip of 60 frames: 201x2400".
    text += ", or a strip of " + std::to_string(size.framesCount) +
            " frames: " + Extent(size.width, size.height * size.framesCount);
  }
  return text;
}

}  // namespace skin
