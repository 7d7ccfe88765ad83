#pragma once
#include "platform/ResourceBundle.h"

namespace platform {

// The bundle carried by the running executable, read once on first use. Empty when the
// executable has no intact bundle.
const ResourceBundle& ExecutableResources();

}  // namespace platform
