#pragma once
// The text form of a string table, one entry per line:
//
//   # a comment
//   4 "Downloading "
//
// An id (0 to 65535), blanks, and the text in double quotes, where \" \\ \n and \t stand for a
// quotation mark, a backslash, a line break and a tab. Spaces inside the quotes are kept, so a
// trailing space is visible.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace skinwright {

using StringEntries = std::map<std::uint16_t, std::string>;  // id -> UTF-8 text

// Throws ToolError naming the line for malformed input, a repeated id or text that is not UTF-8.
StringEntries ParseStringsFile(std::string_view text, const std::string& fileName);

std::string FormatStringsFile(const StringEntries& entries);

}  // namespace skinwright
