#pragma once

#include "Canvas.h"

namespace skingen {

// The start button (a still disabled picture and looping frames for at rest and hovered) and
// the full-check button, each with an English and a Portuguese label.
void AddPackButtons(Pictures& pictures);

}  // namespace skingen
