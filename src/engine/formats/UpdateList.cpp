/*
 * Reads the XML text of an update list into a ParsedList. The root's first child gives the
 * timestamp and expiry, an optional self element comes right after it, and the siblings that
 * follow become File records in list order. The tree, the records and their paths share one memory
 * budget, and an unusable timestamp or size ends the reading with a ListError. A bad hash or an
 * unreadable expiry does not: it is only recorded in the result for later checks.
 */
#include "engine/formats/UpdateList.h"

#include <bit>
#include <limits>
#include <pugixml.hpp>

#include "engine/formats/ParserMemory.h"
#include "engine/formats/Text.h"

namespace engine {
namespace {

// pugixml's tree and the File records of one list together stay within this; with the text
// itself (kMaxListBytes) a list costs well under 256 MB whatever it holds.
constexpr std::size_t kListMemoryBudget = 128u << 20;

// Every pugixml object of the program is made after this has run.
const bool allocatorInstalled = (InstallParserAllocator(), true);

// Gives -1 for a character that is no hexadecimal digit; callers must test for it before they use
// the value.
int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lowercase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return text;
}

// The forms pugixml's integer reading takes (leading blanks, an optional "+", decimal or "0x"
// hexadecimal digits), but only whole, non-negative numbers that fit: a size that is negative or
// not a number makes the list unusable instead of quietly becoming something else. A missing
// attribute is 0.
std::optional<std::int64_t> ReadSize(const pugi::xml_attribute& attribute) {
  if (!attribute) {
    return 0;
  }
  const std::string_view text = attribute.value();
  std::size_t at = text.find_first_not_of(" \t\r\n");
  // An attribute that is there but blank is an error, unlike a missing one.
  if (at == std::string_view::npos) {
    return std::nullopt;
  }
  if (text[at] == '+') {
    ++at;
  }
  int base = 10;
  // The prefix is looked for after the plus, so "+0x1F" reads as 31. A bare "0x" leaves no digits
  // and is refused below.
  if (text.substr(at, 2) == "0x" || text.substr(at, 2) == "0X") {
    base = 16;
    at += 2;
  }
  const std::size_t end = text.find_first_of(" \t\r\n", at);
  const std::string_view digits = text.substr(at, end == std::string_view::npos ? end : end - at);
  // Blanks may follow the number, but nothing may follow them: " 42 " reads as 42, "4 2" is
  // refused.
  if (digits.empty() || (end != std::string_view::npos &&
                         text.find_first_not_of(" \t\r\n", end) != std::string_view::npos)) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  for (char c : digits) {
    const int digit = base == 16 ? HexValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    // Tested before the multiplication, so `value` cannot pass kMax. In decimal,
    // 922337203685477580 may still take a 7 (giving 9223372036854775807) but not an 8. The test
    // for a negative digit must stand first, as the cast would turn -1 into a huge number.
    if (digit < 0 || value > (kMax - static_cast<std::uint64_t>(digit)) / base) {
      return std::nullopt;
    }
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
  }
  return static_cast<std::int64_t>(value);
}

ListError Malformed(std::u16string message) {
  return ListError{ListError::Kind::Malformed, std::move(message)};
}

// 1 to 18 decimal digits, nothing else: a time that always fits.
std::optional<std::int64_t> ReadSecondsSince1970(std::string_view text) {
  // Eighteen nines are still below the largest int64_t, so the loop needs no overflow check.
  // Blanks and signs are refused here, unlike in ReadSize.
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != text.npos) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  for (char c : text) {
    value = value * 10 + (c - '0');
  }
  return value;
}

ListError BadSize(const std::u16string& path, const pugi::xml_attribute& size) {
  return Malformed(path + u": the " + Utf8ToUtf16(size.name()) + u" \"" +
                   Utf8ToUtf16(size.value()) + u"\" is not a whole number of bytes");
}

// "decoded-size" is read like "size"; a list without it leaves the decoded size unknown.
Expected<std::optional<std::int64_t>, ListError> ReadDecodedSize(const std::u16string& path,
                                                                 const pugi::xml_node& node) {
  const pugi::xml_attribute attribute = node.attribute("decoded-size");
  // ReadSize would turn a missing attribute into 0, so absence is handled first to keep "unknown"
  // apart from a size of 0.
  if (!attribute) {
    return std::optional<std::int64_t>();
  }
  const auto size = ReadSize(attribute);
  if (!size) {
    return MakeUnexpected(BadSize(path, attribute));
  }
  return std::optional<std::int64_t>(*size);
}

// An entry's path, cut to the engine's cap; a path that reached it is kept whole in `tooLong`.
std::u16string Path(const pugi::xml_node& node, std::vector<std::u16string>* tooLong) {
  const char* source = node.attribute("path").value();
  auto path = FromUtf8(source);
  // The entry gets the shortened path either way; the full text is only kept when the caller
  // passed a vector for it.
  if (path.tooLong && tooLong != nullptr) {
    tooLong->push_back(Utf8ToUtf16(source));
  }
  return std::move(path.text);
}

}  // namespace

File::File(bool isCritical, bool isOnce, std::u16string filePath, const char* hashText,
           std::int64_t fileSize)
    : critical(isCritical), once(isOnce), path(std::move(filePath)), size(fileSize) {
  const std::string_view text = hashText ? hashText : "";
  // 32 digits make the 16 bytes. This is a minimum: the loop reads the first 32 characters and
  // leaves the rest unread.
  hashValid = text.size() >= 32;
  for (std::size_t i = 0; i < 16; ++i) {
    // Each digit has its own bounds check, so a short text is never read past its end: five
    // characters fill two bytes, and the third fails for want of a low digit.
    const int high = 2 * i < text.size() ? HexValue(text[2 * i]) : -1;
    const int low = 2 * i + 1 < text.size() ? HexValue(text[2 * i + 1]) : -1;
    if (high < 0 || low < 0) {
      hashValid = false;
      continue;  // the digest stays unknown; CheckUpdateList refuses the list
    }
    hash[i] = static_cast<std::uint8_t>(16 * high + low);
  }
}

File File::EndSentinel() {
  File sentinel;
  sentinel.end = true;
  return sentinel;
}

ConvertError::ConvertError(const std::string& text)
    : std::runtime_error("'" + text + "' is not a valid integer value") {}

// Between 1 and 16 digits after the prefix, so the shifts never push a bit out of the 64. The
// result is a bit pattern, not a count: "0x3ff0000000000000" gives the bits of the double 1.0.
std::uint64_t HexTimestampToBits(const std::string& text) {
  if (text.size() < 3 || text.size() > 18 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) {
    throw ConvertError(text);
  }
  std::uint64_t value = 0;
  for (std::size_t i = 2; i < text.size(); ++i) {
    const int digit = HexValue(text[i]);
    if (digit < 0) {
      throw ConvertError(text);
    }
    value = (value << 4) | static_cast<std::uint64_t>(digit);
  }
  return value;
}

bool IsNewerTimestamp(std::uint64_t list, std::uint64_t saved) {
  // The bits are compared as doubles because integer order would put negative values after
  // positive ones. A NaN on either side gives false.
  return std::bit_cast<double>(list) > std::bit_cast<double>(saved);
}

ListResult ParseUpdateList(std::string body, std::vector<std::u16string>* tooLong) {
  (void)allocatorInstalled;
  // The list is a text that ends at its first zero byte.
  if (const auto zero = body.find('\0'); zero != std::string::npos) {
    body.resize(zero);
  }
  // Made before the document and so destroyed after it: the budget outlives the tree.
  ParserMemoryBudget budget(kListMemoryBudget);
  pugi::xml_document document;
  // Parsing in place changes `body`, and the tree's strings point into it. `body` must therefore
  // stay untouched while nodes are read, and whatever the result keeps is copied out of it.
  const pugi::xml_parse_result result = document.load_buffer_inplace(
      body.data(), body.size(), pugi::parse_default, pugi::encoding_utf8);
  // Told apart from the syntax errors below so that the message can name the limit; the shift
  // turns bytes into MB, 128 for this budget.
  if (result.status == pugi::status_out_of_memory) {
    return MakeUnexpected(Malformed(u"the list is too large to read (it needs more than " +
                                    Utf8ToUtf16(std::to_string(budget.Limit() >> 20)) +
                                    u" MB of memory)"));
  }
  if (result.status != pugi::status_ok) {
    return MakeUnexpected(Malformed(Utf8ToUtf16(result.description()) + u" (at byte " +
                                    Utf8ToUtf16(std::to_string(result.offset)) + u")"));
  }

  ParsedList parsed;
  // pugixml gives empty handles where elements are missing, and their attributes read as "". A
  // document without a header thus ends as a timestamp error, because "0x" alone is too short.
  const pugi::xml_node header = document.document_element().first_child();
  try {
    parsed.list.timestamp =
        HexTimestampToBits(std::string("0x") + header.attribute("timestamp").value());
  } catch (const ConvertError& error) {
    return MakeUnexpected(ListError{ListError::Kind::Timestamp, Utf8ToUtf16(error.what())});
  }

  if (const pugi::xml_attribute expires = header.attribute("expires")) {
    parsed.list.expires = ReadSecondsSince1970(expires.value());
    // Keeps an expiry that cannot be read apart from one that was not given; both leave `expires`
    // empty.
    parsed.list.expiresUnreadable = !parsed.list.expires;
  }

  pugi::xml_node node = header.next_sibling();
  // Only the element right after the header can be the self entry; further down, one of that name
  // is read as an ordinary file.
  if (node && std::string_view(node.name()) == "self") {
    SelfEntry self;
    self.path = Path(node, tooLong);
    self.hash = Lowercase(node.attribute("hash").value());
    const auto size = ReadSize(node.attribute("size"));
    if (!size) {
      return MakeUnexpected(BadSize(self.path, node.attribute("size")));
    }
    self.size = *size;
    auto decodedSize = ReadDecodedSize(self.path, node);
    if (!decodedSize) {
      return MakeUnexpected(decodedSize.Error());
    }
    self.decodedSize = decodedSize.Value();
    self.sha256 = ParseSha256(node.attribute("sha256").value());
    parsed.list.self = std::move(self);
    node = node.next_sibling();
  }

  std::size_t count = 0;
  // Counted in a pass of its own, so that the records are charged to the budget before memory for
  // them is reserved.
  for (pugi::xml_node entry = node; entry; entry = entry.next_sibling()) {
    ++count;
  }
  auto tooMany = [&] {
    return MakeUnexpected(Malformed(u"the list has too many entries to read (" +
                                    Utf8ToUtf16(std::to_string(count)) + u")"));
  };
  // The division comes first because it keeps count * sizeof(File) from overflowing in the charge.
  if (count > budget.Limit() / sizeof(File) || !budget.Charge(count * sizeof(File))) {
    return tooMany();
  }
  parsed.files.reserve(count + 1);  // and the end sentinel the run adds
  for (; node; node = node.next_sibling()) {
    std::u16string path = Path(node, tooLong);
    const auto size = ReadSize(node.attribute("size"));
    if (!size) {
      return MakeUnexpected(BadSize(path, node.attribute("size")));
    }
    auto decodedSize = ReadDecodedSize(path, node);
    if (!decodedSize) {
      return MakeUnexpected(decodedSize.Error());
    }
    // The paths are new UTF-16 copies outside the tree, so their storage is charged separately, at
    // two bytes for each unit of capacity.
    if (!budget.Charge(path.capacity() * sizeof(char16_t))) {
      return tooMany();
    }
    // `path` is moved away here, so the checks whose errors name it have to come before. Any
    // non-empty `once` counts as set, even "0", and any element name but "critical" makes an
    // ordinary entry.
    File& file = parsed.files.emplace_back(std::string_view(node.name()) == "critical",
                                           !node.attribute("once").empty(), std::move(path),
                                           node.attribute("hash").value(), *size);
    // An unusable sha256 does not fail the parse; CheckSignedListContents refuses an entry without
    // one.
    file.sha256 = ParseSha256(node.attribute("sha256").value());
    file.decodedSize = decodedSize.Value();
  }
  return parsed;
}

}  // namespace engine
