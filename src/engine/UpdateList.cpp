/*
 * Turns the text of an update list into File records and orders list timestamps. ParseUpdateList
 * reads the header's timestamp, then an optional entry for the launcher itself, then one file per
 * remaining sibling. A bad timestamp throws before a file is appended, whereas a bad digest only
 * clears hashValid on its own entry.
 */
#include "engine/UpdateList.h"

#include <bit>
#include <pugixml.hpp>

#include "engine/Dialogs.h"
#include "engine/Text.h"

namespace engine {
namespace {

// Gives 0 to 15 for a hexadecimal digit of either case, and -1 for other characters, which callers
// use as their error test.
int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

std::string Lowercase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return text;
}

}  // namespace

File::File(bool isCritical, bool isOnce, std::u16string filePath, const char* hashText,
           std::int64_t fileSize)
    : critical(isCritical), once(isOnce), path(std::move(filePath)), size(fileSize) {
  const std::string_view text = hashText ? hashText : "";
  hashValid = text.size() >= 32;
  for (std::size_t i = 0; i < 16; ++i) {
    // Two characters make one byte: "9f" gives 16 * 9 + 15 = 159. A position past the end of the
    // text counts as a bad digit, so short texts are never read out of bounds.
    const int high = 2 * i < text.size() ? HexValue(text[2 * i]) : -1;
    const int low = 2 * i + 1 < text.size() ? HexValue(text[2 * i + 1]) : -1;
    if (high < 0 || low < 0) {
      hashValid = false;
      continue;  // the digest stays unknown; CheckUpdateList refuses the list
    }
    hash[i] = static_cast<std::uint8_t>(16 * high + low);
  }
}

ConvertError::ConvertError(const std::string& text)
    : std::runtime_error("'" + text + "' is not a valid integer value") {}

std::uint64_t HexTimestampToBits(const std::string& text) {
  // The limits are the prefix plus 1 to 16 digits; 16 digits fill exactly 64 bits, so the shifts
  // below lose nothing.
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
  // Comparing the integers would order negative values wrongly: 0xBFF0000000000000 is -1.0 and so
  // older than 0x3FF0000000000000, which is 1.0.
  return std::bit_cast<double>(list) > std::bit_cast<double>(saved);
}

UpdateList ParseUpdateList(std::string_view body, std::vector<File>& files) {
  // The list is a text that ends at its first zero byte.
  const std::string text(body.substr(0, body.find('\0')));
  pugi::xml_document document;
  const pugi::xml_parse_result result = document.load_string(text.c_str(), pugi::parse_default);
  if (result.status != pugi::status_ok) {
    ShowMessageBox(Utf8ToUtf16(result.description()), u"Error in XML file!", DialogIcon::Error);
  }

  UpdateList list;
  const pugi::xml_node header = document.document_element().first_child();
  // pugixml returns an empty string for an absent attribute or node, so a missing timestamp
  // becomes a bare "0x", which is too short and throws.
  list.timestamp = HexTimestampToBits(std::string("0x") + header.attribute("timestamp").value());

  pugi::xml_node node = header.next_sibling();
  // The launcher's entry is recognised only directly after the header; elsewhere it would become
  // an ordinary file.
  if (node && std::string_view(node.name()) == "self") {
    SelfEntry self;
    self.path = FromUtf8(node.attribute("path").value());
    self.hash = Lowercase(node.attribute("hash").value());
    self.size = node.attribute("size").as_llong(0);
    list.self = std::move(self);
    node = node.next_sibling();
  }
  for (; node; node = node.next_sibling()) {
    // The mere presence of the once attribute counts, whatever its value, so once="0" also sets
    // the flag.
    files.emplace_back(std::string_view(node.name()) == "critical", !node.attribute("once").empty(),
                       FromUtf8(node.attribute("path").value()), node.attribute("hash").value(),
                       node.attribute("size").as_llong(0));
  }
  return list;
}

}  // namespace engine
