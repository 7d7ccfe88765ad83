#include "engine/formats/Fatal.h"

#include <cstdlib>
#include <string>

#include "engine/formats/Dialogs.h"
#include "engine/formats/Text.h"

namespace engine {

void FailedCheck(const char* expression, const char* unit, int line) {
  ShowMessageBox(
      Utf8ToUtf16(std::string(expression) + " (" + unit + ", line " + std::to_string(line) + ")"),
      u"Assertion failed", DialogIcon::Error);
  std::_Exit(1);
}

}  // namespace engine
