#pragma once

#include "Canvas.h"

namespace skingen {

// form/progress.{background,bar,peak,decoration}.png: the trough, the full bar revealed from
// the left, the glow on its moving edge and the glass laid over both.
void AddProgressBar(Pictures& pictures);

}  // namespace skingen
