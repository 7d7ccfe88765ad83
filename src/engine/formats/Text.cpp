/*
 * Converts text between UTF-8 and UTF-16 one code point at a time: a decoder reads a code point
 * and moves the position, an encoder appends it in the other form. The decoders advance by at
 * least one unit even on malformed input, so the loops end and no conversion fails. The capped
 * conversions use the same helpers but test the size before they append, so a character is kept
 * whole or not at all. IsValidUtf8 uses the decoder as its checker.
 */
#include "engine/formats/Text.h"

#include <algorithm>

namespace engine {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at `pos` and advances it; malformed sequences give U+FFFD and skip
// one byte (or the maximal valid prefix), as the Unicode standard recommends.
char32_t DecodeUtf8(std::string_view s, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  std::size_t length = 0;
  char32_t cp = 0;
  // The allowed range of the second byte; some leads narrow it below. Later bytes take the full 80
  // to BF.
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 could only begin overlong forms of ASCII, so two-byte leads start at C2.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
    // E0 A0 80 is U+0800, the first code point that needs three bytes; a lower second byte would
    // be overlong. After ED, a second byte above 9F would spell a surrogate.
    if (lead == 0xE0)
      lo = 0xA0;
    if (lead == 0xED)
      hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
    // F0 90 80 80 is U+10000, the first that needs four bytes, and F4 8F BF BF is U+10FFFF, the
    // last there is.
    if (lead == 0xF0)
      lo = 0x90;
    if (lead == 0xF4)
      hi = 0x8F;
  } else {
    ++pos;
    return kReplacement;
  }
  std::size_t i = 1;
  for (; i < length; ++i) {
    if (pos + i >= s.size()) {
      break;
    }
    const unsigned char c = byte(pos + i);
    const unsigned char min = (i == 1) ? lo : 0x80;
    const unsigned char max = (i == 1) ? hi : 0xBF;
    if (c < min || c > max) {
      break;
    }
    // Each further byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (c & 0x3F);
  }
  if (i < length) {
    // The byte that broke the sequence is not skipped but read again as a lead: E2 82 41 gives
    // U+FFFD and then "A".
    pos += i;
    return kReplacement;
  }
  pos += length;
  return cp;
}

// Decodes one code point of UTF-16 at `pos` and advances it; an unpaired surrogate is U+FFFD.
char32_t DecodeUtf16(std::u16string_view s, std::size_t& pos) {
  const char16_t unit = s[pos++];
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    if (pos < s.size() && s[pos] >= 0xDC00 && s[pos] <= 0xDFFF) {
      const char16_t low = s[pos++];
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00);
    }
    // Only the high surrogate is used up; the unit after it is decoded on its own.
    return kReplacement;
  }
  if (unit >= 0xDC00 && unit <= 0xDFFF) {
    return kReplacement;
  }
  return unit;
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Must agree with the branches of AppendUtf8, since ToUtf8 relies on it to foresee how far the
// text will grow.
std::size_t Utf8Length(char32_t cp) {
  return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    AppendUtf16(out, DecodeUtf8(utf8, pos));
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  // Only a first guess: one UTF-16 unit can become three bytes, and the string then grows.
  out.reserve(utf16.size());
  for (std::size_t pos = 0; pos < utf16.size();) {
    AppendUtf8(out, DecodeUtf16(utf16, pos));
  }
  return out;
}

std::string EscapeControlCharacters(std::string_view utf8) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass unchanged, so multi-byte characters stay whole. An escape byte,
    // 0x1B, becomes the four characters \x1B.
    if ((byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7F) {
      out += "\\x";
      out.push_back(kDigits[byte >> 4]);
      out.push_back(kDigits[byte & 0x0F]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool IsValidUtf8(std::string_view utf8) {
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::size_t start = pos;
    if (DecodeUtf8(utf8, pos) == kReplacement) {
      // U+FFFD itself is valid when it was spelled out as EF BF BD.
      if (utf8.substr(start, 3) != "\xEF\xBF\xBD") {
        return false;
      }
      pos = start + 3;
    }
  }
  return true;
}

CappedText<std::u16string> FromUtf8(std::string_view utf8) {
  std::u16string out;
  out.reserve(std::min(utf8.size(), kMaxTextUnits));  // never more units than bytes
  bool cut = false;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const char32_t cp = DecodeUtf8(utf8, pos);
    // A code point from U+10000 up needs two units: at 4094 units a plain letter still fits, a
    // surrogate pair does not.
    if (out.size() + (cp >= 0x10000 ? 2 : 1) > kMaxTextUnits) {
      cut = true;
      break;
    }
    AppendUtf16(out, cp);
  }
  // A text of exactly 4095 units counts as too long even when nothing was cut.
  const bool tooLong = cut || out.size() == kMaxTextUnits;
  return {std::move(out), tooLong};
}

CappedText<std::string> ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(std::min(utf16.size(), kMaxTextUnits));
  bool cut = false;
  for (std::size_t pos = 0; pos < utf16.size();) {
    const char32_t cp = DecodeUtf16(utf16, pos);
    // A cut can leave the text short of the cap: at 4093 bytes a three-byte character no longer
    // fits. The size alone would not show that, hence `cut`.
    if (out.size() + Utf8Length(cp) > kMaxTextUnits) {
      cut = true;
      break;
    }
    AppendUtf8(out, cp);
  }
  const bool tooLong = cut || out.size() == kMaxTextUnits;
  return {std::move(out), tooLong};
}

}  // namespace engine
