/*
 * Stores each new value before telling the observer, so a callback that reads the control sees it;
 * equal values are reported too.
 */
#include "headless/ConsoleControls.h"

namespace headless {

void ConsoleLabel::SetCaption(const std::u16string& caption) {
  caption_ = caption;
  if (isStatus_) {
    observer_.StatusChanged();
  } else {
    observer_.ProgressTextChanged();
  }
}

void ConsoleBar::SetMax(std::int64_t max) {
  max_ = max;
  observer_.BarChanged();
}

void ConsoleBar::SetPosition(std::int64_t position) {
  position_ = position;
  observer_.BarChanged();
}

}  // namespace headless
