#pragma once
// Writing files.xml, and reading back the one a previous publish left.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace publish {

struct ListedFile {
  std::string path;       // as listed: UTF-8, folders separated by "\"
  std::string hash;       // 32 lower-case hexadecimal digits of the contents' MD5
  std::int64_t size = 0;  // bytes of the .bz2 as served
  // Bytes of the client file itself ("decoded-size"). Unknown for an entry read back from a
  // previous list: a publish takes it from the client folder.
  std::optional<std::uint64_t> decodedSize;
  bool critical = false;
  bool once = false;
  // 64 lower-case hexadecimal digits of the contents' SHA-256; empty only for an entry of a
  // previous list written before lists carried it.
  std::string sha256;
};

struct ListEntries {
  std::optional<ListedFile> self;
  std::vector<ListedFile> files;  // sorted by path
};

// Timestamps stay below this value, where ordering them as doubles equals the integer order.
inline constexpr std::uint64_t kTimestampLimit = 0x7FF0000000000000;

// The entries as the document writes them, one element per line.
std::string FormatEntries(const ListEntries& entries);

// Whether two lists name the same files with the same contents and flags. The decoded sizes are
// left out: they follow from the contents, which the digests already name, so a list that only
// gains them describes the same client.
bool SameFiles(const ListEntries& a, const ListEntries& b);

// The whole document. `expires` (seconds since 1970), when given, goes into the header.
std::string FormatList(std::uint64_t timestamp, std::optional<std::int64_t> expires,
                       const ListEntries& entries);

struct PreviousList {
  std::vector<std::uint8_t> bytes;  // the document as served, which its signatures cover
  std::uint64_t timestamp = 0;
  std::optional<std::int64_t> expires;
  ListEntries entries;
  std::map<std::string, ListedFile> byPath;  // the self entry included
};

// What the output folder's files.xml held before a publish.
struct PreviousListFile {
  std::optional<PreviousList> list;    // an update list a launcher could apply
  std::optional<std::string> problem;  // there is a file, but no such list: why not
};

// Reads back the list a previous publish left in `file`: nothing when there is no such file, the
// list when it is one that launchers apply (as every launcher-publish wrote them), else what is
// wrong with it. Reads at most the largest list launchers read.
PreviousListFile ReadPreviousList(const std::filesystem::path& file);

// 16 upper-case hexadecimal digits.
std::string FormatTimestamp(std::uint64_t timestamp);

}  // namespace publish
