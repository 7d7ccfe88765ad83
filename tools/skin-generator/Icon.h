#pragma once

#include "Canvas.h"

namespace skingen {

// icon.png (256×256): the application's icon, a gold-ringed medallion carrying the forum
// button's quill, drawn bold enough to survive being scaled down to 16 pixels.
void AddIcon(Pictures& pictures);

}  // namespace skingen
