#pragma once
// The skin's colours: blue-black slate for surfaces, warm gold for what the player acts on.

#include <QColor>

namespace skingen::palette {

inline const QColor kInk{0x0b, 0x0f, 0x15};  // behind the texts the launcher draws (#D4D4D4)
inline const QColor kPanel{0x14, 0x1a, 0x24};
inline const QColor kPanelDeep{0x0f, 0x14, 0x1c};
inline const QColor kSlate{0x24, 0x2d, 0x3c};
inline const QColor kSlateLight{0x3b, 0x47, 0x5a};
inline const QColor kSteel{0xb8, 0xc0, 0xcc};  // quiet glyphs
inline const QColor kGold{0xd4, 0xa8, 0x4f};
inline const QColor kGoldLight{0xf2, 0xd9, 0x9b};
inline const QColor kGoldDark{0x8a, 0x64, 0x28};
inline const QColor kGoldDeep{0x4a, 0x33, 0x12};
inline const QColor kIvory{0xf4, 0xec, 0xd8};
inline const QColor kLabel{0xd4, 0xd4, 0xd4};  // the launcher's own text colour

}  // namespace skingen::palette
