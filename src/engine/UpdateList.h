#pragma once
// The update list (files.xml) as the server publishes it, the File record each entry becomes,
// and the ordering of list timestamps.

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// One entry of the update list.
struct File {
  bool critical = false;
  bool once = false;
  std::u16string path;                  // relative, folders separated by "\"
  std::array<std::uint8_t, 16> hash{};  // MD5 of the decompressed contents
  std::int64_t size = 0;                // bytes of the compressed stream; -1 marks "current"
  // Whether the first 32 characters of the hash text were hexadecimal digits. An entry without
  // a valid digest makes the whole list unusable (see CheckUpdateList).
  bool hashValid = false;

  File() = default;
  File(bool critical, bool once, std::u16string path, const char* hashText, std::int64_t size);
};

// The launcher's own entry ("self", second child of the root).
struct SelfEntry {
  std::u16string path;
  std::string hash;  // the hash text, lower-cased
  std::int64_t size = 0;
};

struct UpdateList {
  std::uint64_t timestamp = 0;  // 8-byte value; ordered as a double, see IsNewerTimestamp
  std::optional<SelfEntry> self;
};

// Raised when a text does not convert to an integer (the timestamp of the list).
class ConvertError : public std::runtime_error {
 public:
  explicit ConvertError(const std::string& text);
};

// Parses the body (taken up to its first zero byte, as UTF-8) and appends one File per entry to
// `files` in document order. A parse error shows its description in an "Error in XML file!" box
// and the part read before the error is used. A missing or malformed timestamp throws
// ConvertError.
UpdateList ParseUpdateList(std::string_view body, std::vector<File>& files);

// "0x" + hexadecimal digits (1 to 16) to 64 bits; anything else throws ConvertError.
std::uint64_t HexTimestampToBits(const std::string& text);

// True when `list`, read as an IEEE-754 double, is greater than `saved` read the same way. A NaN
// pattern is never newer; a value with the top bit set is negative.
bool IsNewerTimestamp(std::uint64_t list, std::uint64_t saved);

}  // namespace engine
