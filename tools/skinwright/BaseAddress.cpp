/*
 * Judges an update address by a chain of checks that ends at the first failure, so an address with
 * several faults is reported one fault at a time. The order matters: the later steps rely on the
 * text being non-empty and on a known scheme length.
 */
#include "BaseAddress.h"

#include <algorithm>
#include <cctype>

namespace skinwright {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

std::optional<std::string> BaseAddressProblem(std::string_view address) {
  const std::string quoted = "\"" + std::string(address) + "\"";
  if (address.empty()) {
    return std::string(
        "the base address is empty; give the address that serves files.xml, "
        "such as https://updates.example.org/game/");
  }
  std::size_t schemeEnd = 0;
  if (StartsWithNoCase(address, "https://")) {
    schemeEnd = 8;
  } else if (StartsWithNoCase(address, "http://")) {
    schemeEnd = 7;
  } else {
    return "the base address " + quoted +
           " is not an http:// or https:// address; launchers fetch only those";
  }
  if (address.size() == schemeEnd || address[schemeEnd] == '/') {
    return "the base address " + quoted + " names no server after \"" +
           std::string(address.substr(0, schemeEnd)) + "\"";
  }
  // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and count as
  // blanks.
  const auto odd = std::find_if(address.begin(), address.end(), [](char c) {
    return static_cast<unsigned char>(c) <= ' ' || c == 0x7F || c == '?' || c == '#' || c == '\\';
  });
  if (odd != address.end()) {
    return "the base address " + quoted +
           " holds a blank, a control character, \"?\", \"#\" or \"\\\", which do not belong in "
           "the address of a folder (write a blank as %20)";
  }
  if (address.back() != '/') {
    return "the base address " + quoted +
           " does not end with \"/\"; launchers append files.xml and the file names to it, so "
           "write " +
           std::string(address) + "/";
  }
  return std::nullopt;
}

}  // namespace skinwright
