/*
 * Turns a text such as 500K into whole bytes a second. A walk over the characters first checks the
 * form (digits, optional fraction, optional unit letter) and leaves `end` just past the number.
 * Only that stretch is then converted, multiplied by the unit and held against the limits.
 */
#include "engine/formats/SpeedLimitText.h"

#include <charconv>
#include <cmath>

namespace engine {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The largest limit taken: far above any network, and well inside what libcurl stores.
constexpr double kLargestLimit = 1024.0 * 1024 * 1024 * 1024;  // 1024G a second

std::string NotASpeed(std::string_view text) {
  return "\"" + std::string(text) +
         "\" is not a speed: write bytes a second as a number, optionally with a decimal "
         "fraction and K, M or G (1024, 1024² or 1024³ bytes), such as 500K or 2M; 0 for no "
         "limit";
}

}  // namespace

Expected<std::int64_t, std::string> ParseSpeedLimit(std::string_view text) {
  // Checked by hand first: from_chars alone would also take exponents, "inf" and "nan".
  std::size_t end = 0;
  while (end < text.size() && IsDigit(text[end])) {
    ++end;
  }
  // A digit must come first, so an empty text, ".5" and "-1" all end here.
  if (end == 0) {
    return MakeUnexpected(NotASpeed(text));
  }
  if (end < text.size() && text[end] == '.') {
    const std::size_t fraction = ++end;
    while (end < text.size() && IsDigit(text[end])) {
      ++end;
    }
    // "5." is refused: no digit moved `end` past the point.
    if (end == fraction) {
      return MakeUnexpected(NotASpeed(text));
    }
  }
  double unit = 1;
  if (end < text.size()) {
    switch (text[end]) {
      case 'K':
      case 'k':
        unit = 1024.0;
        break;
      case 'M':
      case 'm':
        unit = 1024.0 * 1024;
        break;
      case 'G':
      case 'g':
        unit = 1024.0 * 1024 * 1024;
        break;
      default:
        return MakeUnexpected(NotASpeed(text));
    }
    // The unit letter must be the last character, so "5KB" is refused.
    if (end + 1 != text.size()) {
      return MakeUnexpected(NotASpeed(text));
    }
  }
  double number = 0;
  if (std::from_chars(text.data(), text.data() + end, number).ec != std::errc()) {
    return MakeUnexpected(NotASpeed(text));
  }
  // "1.5M" gives 1.5 * 1048576 = 1572864; "0.3K" gives 307.2 and is cut to 307.
  const double bytes = std::floor(number * unit);
  // Tested before the cast below, because converting a double too large for int64_t is undefined.
  if (bytes > kLargestLimit) {
    return MakeUnexpected(
        "\"" + std::string(text) +
        "\" is more than any network carries (1024G at most); write 0 for no limit");
  }
  // "0.5" is cut to 0, which would mean no limit at all; `number` tells it from a written 0.
  if (bytes < 1 && number > 0) {
    return MakeUnexpected("\"" + std::string(text) +
                          "\" is less than one byte a second; write 0 for no limit");
  }
  return static_cast<std::int64_t>(bytes);
}

}  // namespace engine
