/*
 * Writes the update list as XML text and reads an existing one back into the same ListEntries
 * form, so that SameFiles can compare old and new. Writing builds the text from Element lines,
 * keeping the order of the entries as given. Reading goes through the engine's parser and ends in
 * one of three results: no file, a list, or a problem in words. The list is set only as the last
 * step, so a list and a problem never come together.
 */
#include "FilesXml.h"

#include <algorithm>
#include <cstdio>

#include "engine/formats/Md5.h"
#include "engine/formats/Sha256.h"
#include "engine/formats/Text.h"
#include "engine/formats/UpdateList.h"
#include "engine/formats/UpdateListSafety.h"
#include "platform/Files.h"

namespace publish {
namespace {

// Goes over the text once, so the "&" of an entity it has just written is not escaped again: "a&b"
// becomes "a&amp;b". Other bytes, those of UTF-8 characters included, pass unchanged.
std::string EscapeAttribute(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// Only the path is escaped; the digests are inserted as they are and must hold nothing but digits.
// Optional attributes are left out when there is no value, and "once" counts by its presence, with
// an empty value.
std::string Element(const char* name, const ListedFile& file, bool withOnce) {
  std::string line = std::string("  <") + name + " path=\"" + EscapeAttribute(file.path) +
                     "\" hash=\"" + file.hash + "\" size=\"" + std::to_string(file.size) + "\"";
  if (file.decodedSize) {
    line += " decoded-size=\"" + std::to_string(*file.decodedSize) + "\"";
  }
  if (!file.sha256.empty()) {
    line += " sha256=\"" + file.sha256 + "\"";
  }
  if (withOnce && file.once) {
    line += " once=\"\"";
  }
  return line + "/>\n";
}

// An entry without a SHA-256 differs from one that has it, even when the MD5 is equal, so a list
// that gains these digests counts as changed.
bool SameFile(const ListedFile& a, const ListedFile& b) {
  return a.path == b.path && a.hash == b.hash && a.size == b.size && a.critical == b.critical &&
         a.once == b.once && a.sha256 == b.sha256;
}

}  // namespace

std::string FormatEntries(const ListEntries& entries) {
  std::string out;
  if (entries.self) {
    out += Element("self", *entries.self, false);
  }
  for (const auto& file : entries.files) {
    out += Element(file.critical ? "critical" : "file", file, true);
  }
  return out;
}

bool SameFiles(const ListEntries& a, const ListEntries& b) {
  // Once both sides are known to agree on having a self entry, testing one is enough before both
  // are read.
  if (a.self.has_value() != b.self.has_value() || (a.self && !SameFile(*a.self, *b.self))) {
    return false;
  }
  // Compares position by position and fails on different lengths, so both lists must be in the
  // same order.
  return std::equal(a.files.begin(), a.files.end(), b.files.begin(), b.files.end(), SameFile);
}

std::string FormatList(std::uint64_t timestamp, std::optional<std::int64_t> expires,
                       const ListEntries& entries) {
  std::string header = "  <header timestamp=\"" + FormatTimestamp(timestamp) + "\"";
  if (expires) {
    header += " expires=\"" + std::to_string(*expires) + "\"";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<files>\n" + header + "/>\n" +
         FormatEntries(entries) + "</files>\n";
}

std::string FormatTimestamp(std::uint64_t timestamp) {
  // Sixteen digits and the closing zero byte. The width is fixed: 0x1F becomes "000000000000001F".
  char text[17];
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(timestamp));
  return text;
}

PreviousListFile ReadPreviousList(const std::filesystem::path& file) {
  std::error_code error;
  // Does not follow links, so a link that points to nothing counts as an existing file and goes on
  // to the read below.
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, error))) {
    return {};
  }
  PreviousListFile result;
  std::vector<std::uint8_t> bytes;
  try {
    // Asks for one byte more than the limit, which tells a file that is too large from one of
    // exactly the largest size.
    bytes = platform::ReadFilePrefix(file, engine::kMaxListBytes + 1);
  } catch (const platform::FileError& failure) {
    result.problem = failure.what();
    return result;
  }
  if (bytes.size() > engine::kMaxListBytes) {
    result.problem = "it is larger than the " + std::to_string(engine::kMaxListBytes >> 20) +
                     " MB launchers read";
    return result;
  }
  std::vector<std::u16string> tooLong;
  engine::ListResult read = engine::ReadUpdateList(
      std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &tooLong);
  if (!read) {
    result.problem = engine::Utf16ToUtf8(read.Error().message);
    return result;
  }
  if (!tooLong.empty()) {
    // A launcher would cut the path: this is no list an earlier launcher-publish wrote.
    result.problem = "Too long: \"" + engine::Utf16ToUtf8(tooLong.front()) + "\"";
    return result;
  }
  PreviousList previous;
  previous.bytes = std::move(bytes);
  const engine::UpdateList& list = read->list;
  const std::vector<engine::File>& files = read->files;
  previous.timestamp = list.timestamp;
  previous.expires = list.expires;
  // A missing digest becomes an empty string, the form in which Element leaves the attribute out.
  auto sha256 = [](const std::optional<engine::Sha256Digest>& digest) {
    return digest ? engine::HexDigest(*digest) : std::string();
  };
  if (list.self) {
    previous.entries.self = ListedFile{.path = engine::Utf16ToUtf8(list.self->path),
                                       .hash = list.self->hash,
                                       .size = list.self->size,
                                       .decodedSize = std::nullopt,
                                       .sha256 = sha256(list.self->sha256)};
  }
  for (const auto& entry : files) {
    previous.entries.files.push_back(ListedFile{.path = engine::Utf16ToUtf8(entry.path),
                                                .hash = engine::HexDigest(entry.hash),
                                                .size = entry.size,
                                                .decodedSize = std::nullopt,
                                                .critical = entry.critical,
                                                .once = entry.once,
                                                .sha256 = sha256(entry.sha256)});
  }
  // The self entry goes in first, so a listed file with the same path replaces it in the map;
  // among files with equal paths, the last one stays.
  if (previous.entries.self) {
    previous.byPath[previous.entries.self->path] = *previous.entries.self;
  }
  for (const auto& entry : previous.entries.files) {
    previous.byPath[entry.path] = entry;
  }
  result.list = std::move(previous);
  return result;
}

}  // namespace publish
