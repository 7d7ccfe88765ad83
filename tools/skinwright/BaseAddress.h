#pragma once
// The update server's base address as launchers use it: list and file names are appended to
// it, so it must be an http or https address of a folder, ending with "/".

#include <optional>
#include <string>
#include <string_view>

namespace skinwright {

// What is wrong with the address, for an operator; nothing when launchers can use it.
std::optional<std::string> BaseAddressProblem(std::string_view address);

}  // namespace skinwright
