#pragma once
// Text conversions. Everything shown and every path in memory is UTF-16; URLs, request bodies
// and names on disk are UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// The engine's caps on converted text, in UTF-16 code units and in UTF-8 bytes.
inline constexpr std::size_t kMaxTextUnits = 4095;

// Full conversions. Malformed input (bad UTF-8 sequences, unpaired surrogates) becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Control characters other than line break and tab written as \xNN, so that text from outside
// cannot drive a terminal.
std::string EscapeControlCharacters(std::string_view utf8);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view utf8);

// A text kept within the engine's cap. `tooLong`: it reached the cap, and whoever uses it tells
// the player so ("Too long" with the source text).
template <typename Text>
struct CappedText {
  Text text;
  bool tooLong = false;
};

// UTF-8 to UTF-16, keeping at most the first 4,095 code units (never half a surrogate pair).
CappedText<std::u16string> FromUtf8(std::string_view utf8);

// UTF-16 to UTF-8, keeping at most 4,095 bytes and cutting only between characters.
CappedText<std::string> ToUtf8(std::u16string_view utf16);

}  // namespace engine
