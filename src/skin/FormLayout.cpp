/*
 * Looks up a form control by exact, case-sensitive name, giving a pointer into the constant table
 * or null.
 */
#include "skin/FormLayout.h"

#include <algorithm>

namespace skin {

const FormControl* FindControl(std::string_view name) {
  const auto it = std::find_if(kFormControls.begin(), kFormControls.end(),
                               [&](const FormControl& control) { return control.name == name; });
  return it == kFormControls.end() ? nullptr : &*it;
}

}  // namespace skin
