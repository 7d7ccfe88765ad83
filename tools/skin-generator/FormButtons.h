#pragma once

#include "Canvas.h"

namespace skingen {

// form/<Control>.<state>.png for the window buttons and the round link buttons, and
// pack/language-{en,pt}-<state>.png for the language tags, in the states up, over, down and
// disabled.
void AddFormButtons(Pictures& pictures);

}  // namespace skingen
