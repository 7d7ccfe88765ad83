/*
 * Shows a failed check in an error box, then ends the process with status 1, skipping destructors
 * and exit handlers.
 */
#include "engine/Fatal.h"

#include <cstdlib>
#include <string>

#include "engine/Dialogs.h"
#include "engine/Text.h"

namespace engine {

void FailedCheck(const char* expression, const char* unit, int line) {
  ShowMessageBox(
      Utf8ToUtf16(std::string(expression) + " (" + unit + ", line " + std::to_string(line) + ")"),
      u"Assertion failed", DialogIcon::Error);
  std::_Exit(1);
}

}  // namespace engine
