#pragma once
// Bytes as lowercase hexadecimal digits, high nibble first: the text form of keys and
// signatures in signature files and on the command line.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace engine {

std::string LowercaseHex(std::span<const std::uint8_t> bytes);

// Fills `out` from exactly 2 * out.size() lowercase hexadecimal digits. False for anything
// else (upper case included); `out` is then unspecified.
bool ParseLowercaseHex(std::string_view text, std::span<std::uint8_t> out);

}  // namespace engine
