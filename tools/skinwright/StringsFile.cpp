/*
 * Converts a string table between its text form and a map from id to text. Parsing goes line by
 * line through id, quotes and escapes, and the first bad line ends it with a ToolError, so a
 * caller gets the whole table or nothing. Formatting writes the entries back in ascending id order
 * with the same escapes; comments and blank lines are lost on such a round trip.
 */
#include "StringsFile.h"

#include <charconv>

#include "ToolError.h"
#include "engine/formats/Text.h"

namespace skinwright {
namespace {

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
    s.remove_prefix(1);
  }
  return s;
}

// Dropping '\r' as well lets files with CRLF line ends parse like those with LF.
std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

}  // namespace

StringEntries ParseStringsFile(std::string_view text, const std::string& fileName) {
  StringEntries entries;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const auto newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    // A last line without a newline needs its own case: npos + 1 wraps to 0, which would remove
    // nothing and loop forever.
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    auto fail = [&](const std::string& why) {
      throw ToolError(fileName + ":" + std::to_string(lineNumber) + ": " + why);
    };

    line = TrimRight(TrimLeft(line));
    if (line.empty() || line.front() == '#') {
      continue;
    }
    unsigned id = 0;
    // from_chars accepts no sign and reports overflow as an error, so "-1" and "99999999999" both
    // fail here.
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), id);
    if (error != std::errc() || id > 0xFFFF) {
      fail("expected a string id from 0 to 65535 at the start of the line");
    }
    line = TrimLeft(line.substr(static_cast<std::size_t>(end - line.data())));
    // The size check keeps a single quotation mark from counting as both the opening and the
    // closing one.
    if (line.size() < 2 || line.front() != '"' || line.back() != '"') {
      fail("expected the text in double quotes after the id");
    }
    line = line.substr(1, line.size() - 2);
    std::string value;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '"') {
        fail("a quotation mark inside the text must be written as \\\"");
      }
      if (line[i] != '\\') {
        value.push_back(line[i]);
        continue;
      }
      if (++i == line.size()) {
        fail("the text ends in a lone backslash");
      }
      switch (line[i]) {
        case '"':
          value.push_back('"');
          break;
        case '\\':
          value.push_back('\\');
          break;
        case 'n':
          value.push_back('\n');
          break;
        case 't':
          value.push_back('\t');
          break;
        default:
          fail(std::string("unknown escape \\") + line[i]);
      }
    }
    if (!engine::IsValidUtf8(value)) {
      fail("the text is not valid UTF-8");
    }
    // emplace keeps the first entry and returns false for a repeated id; 4 and 004 are the same
    // id.
    if (!entries.emplace(static_cast<std::uint16_t>(id), std::move(value)).second) {
      fail("string id " + std::to_string(id) + " appears twice");
    }
  }
  return entries;
}

std::string FormatStringsFile(const StringEntries& entries) {
  std::string out;
  for (const auto& [id, text] : entries) {
    out += std::to_string(id) + " \"";
    // These four escapes mirror the parser's switch; a change to one side needs the same change in
    // the other.
    for (char c : text) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          out.push_back(c);
      }
    }
    out += "\"\n";
  }
  return out;
}

}  // namespace skinwright
