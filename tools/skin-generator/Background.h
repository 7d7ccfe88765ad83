#pragma once

#include "Canvas.h"

namespace skingen {

// pack/background.png: the rounded panel with its shadow, the night scene and the title.
void AddBackground(Pictures& pictures);

}  // namespace skingen
