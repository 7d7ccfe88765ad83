#pragma once

#include "Canvas.h"

namespace skingen {

// The whole window as a player would first see it: every picture at its place, the bars part
// filled and sample texts where the launcher writes its own.
QImage ComposePreview(const Pictures& pictures);

}  // namespace skingen
