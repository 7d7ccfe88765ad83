#pragma once
// Where the launcher puts each control in its window, from the launcher's own form table: the
// background leaves room for the controls, the pictures take their sizes and the preview places
// them there.

#include <QRect>
#include <stdexcept>
#include <string>
#include <string_view>

#include "skin/FormLayout.h"

namespace skingen::layout {

// The form's control of that name; in a constant, a name the form lacks does not compile.
constexpr const skin::FormControl& Control(std::string_view name) {
  const skin::FormControl* control = skin::FindControl(name);
  if (control == nullptr) {
    throw std::logic_error("the form has no control " + std::string(name));
  }
  return *control;
}

// Its place in the window.
constexpr QRect Place(std::string_view name) {
  const skin::FormControl& control = Control(name);
  return {control.left, control.top, control.width, control.height};
}

}  // namespace skingen::layout
