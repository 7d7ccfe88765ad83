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

#include "engine/formats/Expected.h"
#include "engine/formats/Sha256.h"

namespace engine {

// One entry of the update list, and of the run's list of work.
// What a look at the file's folder saw at its place, before the check.
enum class SeenOnDisk : std::uint8_t {
  Unknown,    // not looked at, or not told by the folder (a link): the check asks the disk
  Missing,    // nothing there
  PlainFile,  // a regular file
  Folder,     // a folder, which the file's download will meet
};

struct File {
  bool critical = false;
  bool once = false;
  std::u16string path;                  // relative, folders separated by "\"
  std::array<std::uint8_t, 16> hash{};  // MD5 of the decompressed contents
  std::int64_t size = 0;                // bytes of the compressed stream, never negative
  // Bytes of the decompressed contents (the "decoded-size" attribute), when the list gives them:
  // the stream may decode to no more, and the run checks the disk for them before it fetches.
  std::optional<std::int64_t> decodedSize = std::nullopt;
  // SHA-256 of the decompressed contents, when the entry carries a valid one (signed lists do;
  // other lists may leave it out, and then only the MD5 counts).
  std::optional<Sha256Digest> sha256;
  // Whether the first 32 characters of the hash text were hexadecimal digits. An entry without
  // a valid digest makes the whole list unusable (see CheckUpdateList).
  bool hashValid = false;
  // Marks the run keeps on its own list. They live outside the listed values, so that nothing
  // a list says can end the list early or pass a file as current.
  bool current = false;  // the local file is current: not fetched
  bool end = false;      // the end sentinel that closes the run's list
  bool skipped = false;  // the server has no stream for it: left out of the requests that follow
  SeenOnDisk seen = SeenOnDisk::Unknown;

  File() = default;
  File(bool critical, bool once, std::u16string path, const char* hashText, std::int64_t size);

  static File EndSentinel();
};

// The look at the file's folder saw no file at its place (nothing, or a folder).
inline bool NoFileSeen(const File& file) {
  return file.seen == SeenOnDisk::Missing || file.seen == SeenOnDisk::Folder;
}

// The launcher's own entry ("self", second child of the root).
struct SelfEntry {
  std::u16string path;
  std::string hash;  // the hash text, lower-cased
  std::int64_t size = 0;
  std::optional<Sha256Digest> sha256;                      // when the entry carries a valid one
  std::optional<std::int64_t> decodedSize = std::nullopt;  // as File::decodedSize
};

struct UpdateList {
  std::uint64_t timestamp = 0;  // 8-byte value; ordered as a double, see IsNewerTimestamp
  std::optional<SelfEntry> self;
  // When the list stops being valid, in seconds since 1970 (the header's "expires"); only a
  // launcher that checks signatures heeds it.
  std::optional<std::int64_t> expires;
  bool expiresUnreadable = false;  // "expires" is there but is no such number
};

// A list read completely: its header, its self entry and one File per entry in document order.
struct ParsedList {
  UpdateList list;
  std::vector<File> files;
};

// Why a list cannot be applied.
struct ListError {
  enum class Kind {
    Malformed,  // not well-formed, too large, or an entry that cannot be used: "Error in XML file!"
    Timestamp,  // the header's timestamp does not convert: the conversion's own message
  };
  Kind kind = Kind::Malformed;
  std::u16string message;
};

using ListResult = Expected<ParsedList, ListError>;

// The largest update list read, in bytes. A real list of 200,000 entries takes about 25 MB.
inline constexpr std::size_t kMaxListBytes = 64u << 20;

// Reads the body (up to its first zero byte, as UTF-8). Anything short of a complete, well-formed
// document with a convertible timestamp and usable sizes is an error: a list cut short is never
// taken for a shorter list. Parsing works in place in `body` and stays within a memory budget
// whatever the input, so that no list can exhaust the player's memory. A path longer than the
// engine's cap is cut; its whole text goes to `tooLong` (when given), for the player to hear of.
ListResult ParseUpdateList(std::string body, std::vector<std::u16string>* tooLong = nullptr);

// "0x" + hexadecimal digits (1 to 16) to 64 bits; anything else throws ConvertError.
std::uint64_t HexTimestampToBits(const std::string& text);

// Raised when a text does not convert to an integer (the timestamp of the list).
class ConvertError : public std::runtime_error {
 public:
  explicit ConvertError(const std::string& text);
};

// True when `list`, read as an IEEE-754 double, is greater than `saved` read the same way. A NaN
// pattern is never newer; a value with the top bit set is negative.
bool IsNewerTimestamp(std::uint64_t list, std::uint64_t saved);

}  // namespace engine
