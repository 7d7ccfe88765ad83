#pragma once
// The foreground window's colour key: opaque white is see-through.

#include <QImage>

namespace components {

// The picture with every opaque white (0xFFFFFF) pixel made fully transparent. A picture without
// such pixels comes back unchanged (a picture without alpha keeps having none).
QImage ColourKeyed(const QImage& picture);

}  // namespace components
