/*
 * Converts bytes to hexadecimal text and back, two digits to a byte, accepting on the way back
 * only what the writer could have produced.
 */
#include "engine/formats/LowercaseHex.h"

namespace engine {
namespace {

// Gives -1 for anything that is not a digit, 'A' to 'F' included.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return -1;
}

}  // namespace

std::string LowercaseHex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0F]);
  }
  return text;
}

bool ParseLowercaseHex(std::string_view text, std::span<std::uint8_t> out) {
  // The exact length keeps the index 2 * i + 1 inside the text and rules out an odd digit count.
  if (text.size() != out.size() * 2) {
    return false;
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    const int high = DigitValue(text[2 * i]);
    const int low = DigitValue(text[2 * i + 1]);
    if (high < 0 || low < 0) {
      return false;
    }
    // "3f" gives 3 << 4 | 15 = 63.
    out[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return true;
}

}  // namespace engine
