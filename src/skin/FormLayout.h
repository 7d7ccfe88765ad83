#pragma once
// The launcher window's form: every control with its place in the 800×600 window, in the form's
// order, which is their stacking order. The window builds its form from this table, the skin
// generator draws the default skin for it, and the pictures a skin brings are checked against
// these places (skin/SkinPictures.h). Header only: the skin generator uses it without the
// launcher's libraries.

#include <array>
#include <cstdint>
#include <string_view>

namespace skin {

inline constexpr int kWindowWidth = 800;
inline constexpr int kWindowHeight = 600;

enum class ControlKind {
  Background,      // the window's own picture, image -1 of the pack
  FormButton,      // a button whose four pictures are stored as form pictures
  PackButton,      // a button whose pictures come from the image pack, per language
  LanguageButton,  // hidden unless the operator shows it; then its pictures come from the pack
  ProgressBar,     // a bar of four form pictures
  Label,
  Panel,  // the browser panel's place
};

struct FormControl {
  std::string_view name;
  ControlKind kind;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::uint32_t framesCount = 1;  // above 1: the button animates strips of that many frames
  std::string_view what;          // for operators
};

inline constexpr std::array kFormControls = {
    FormControl{"background", ControlKind::Background, 0, 0, kWindowWidth, kWindowHeight, 1,
                "the window's background"},
    FormControl{"file_progress", ControlKind::ProgressBar, 166, 334, 495, 23, 1,
                "the current file's progress bar"},
    FormControl{"CloseBtn", ControlKind::FormButton, 722, 89, 38, 24, 1, "the close button"},
    FormControl{"total_progress", ControlKind::ProgressBar, 166, 359, 495, 23, 1,
                "the whole update's progress bar"},
    FormControl{"MinBtn", ControlKind::FormButton, 679, 89, 38, 24, 1, "the minimise button"},
    FormControl{"WebsiteBtn", ControlKind::FormButton, 273, 216, 54, 64, 1,
                "the website's link button"},
    FormControl{"ForumBtn", ControlKind::FormButton, 494, 8, 47, 64, 1,
                "the forum's link button (hidden)"},
    FormControl{"FbBtn", ControlKind::FormButton, 454, 216, 66, 64, 1,
                "the Facebook page's link button"},
    FormControl{"CpBtn", ControlKind::FormButton, 549, 216, 59, 64, 1,
                "the YouTube channel's link button"},
    FormControl{"downloadStatus", ControlKind::Label, 461, 380, 200, 15, 1, "the sizes label"},
    FormControl{"StartBtn", ControlKind::PackButton, 340, 406, 201, 40, 60, "the start button"},
    FormControl{"FullCheckBtn", ControlKind::PackButton, 682, 323, 63, 74, 1,
                "the full-check button"},
    FormControl{"lblStatus", ControlKind::Label, 242, 322, 419, 15, 1, "the status line"},
    FormControl{"engBtn", ControlKind::LanguageButton, 772, 53, 19, 12, 1,
                "the first language's button"},
    FormControl{"secondlangBtn", ControlKind::LanguageButton, 772, 35, 19, 12, 1,
                "the second language's button"},
    FormControl{"speedStatus", ControlKind::Label, 166, 380, 75, 15, 1, "the speed label"},
    FormControl{"LbBtn", ControlKind::FormButton, 363, 216, 60, 64, 1,
                "the Discord invitation's link button"},
    FormControl{"Panel1", ControlKind::Panel, 772, 8, 752, 21, 1, "the browser panel"},
};

// The control of that name; nullptr when the form has none. Usable at compile time, so that a
// misspelt name fails the build.
constexpr const FormControl* FindControl(std::string_view name) {
  for (const FormControl& control : kFormControls) {
    if (control.name == name) {
      return &control;
    }
  }
  return nullptr;
}

}  // namespace skin
