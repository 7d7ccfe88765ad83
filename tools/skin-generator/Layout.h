#pragma once
// Where the launcher puts each control in its 800×600 window; the background leaves room for
// them and the preview places the pictures there.

#include <QRect>

namespace skingen::layout {

inline constexpr QRect kWindow{0, 0, 800, 600};
inline constexpr QRect kClose{722, 89, 38, 24};
inline constexpr QRect kMinimise{679, 89, 38, 24};
inline constexpr QRect kWebsite{273, 216, 54, 64};
inline constexpr QRect kDiscord{363, 216, 60, 64};
inline constexpr QRect kFacebook{454, 216, 66, 64};
inline constexpr QRect kYouTube{549, 216, 59, 64};
inline constexpr QRect kForum{494, 8, 47, 64};
inline constexpr QRect kEnglish{772, 53, 19, 12};
inline constexpr QRect kSecondLanguage{772, 35, 19, 12};
inline constexpr QRect kStatus{242, 322, 419, 15};
inline constexpr QRect kProgressTop{166, 334, 495, 23};
inline constexpr QRect kProgressBottom{166, 359, 495, 23};
inline constexpr QRect kSpeed{166, 380, 75, 15};
inline constexpr QRect kSize{461, 380, 200, 15};
inline constexpr QRect kStart{340, 406, 201, 40};
inline constexpr QRect kFullCheck{682, 323, 63, 74};

}  // namespace skingen::layout
