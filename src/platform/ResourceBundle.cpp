/*
 * Reads, edits and writes a bundle of keyed resources that sits at the end of a file: data first,
 * then an index, then a fixed-size trailer. ReadFromFile gets the bytes and hands them to
 * ParseAtEnd, which works backwards from the trailer to the index and lets ParseIndex copy out the
 * entries. Find, Put and Remove then work on those copies in memory, and Serialize lays them out
 * again in the form ParseAtEnd expects, so the two must change together. Checksums guard the
 * trailer, the index and each entry separately.
 */
#include "platform/ResourceBundle.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "platform/ByteIO.h"
#include "platform/Crc32.h"

namespace platform {
namespace {

// Only A to Z are folded, whatever the locale; other bytes, such as those of accented letters in
// UTF-8, must be equal. "Logo" matches "LOGO".
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) {
      return false;
    }
  }
  return true;
}

// Parses the index of a bundle whose data area is `data`. Any inconsistency rejects the whole
// index; an entry whose bytes fail their checksum is left out, and its key goes to `damaged`.
std::optional<std::vector<ResourceEntry>> ParseIndex(std::span<const std::uint8_t> index,
                                                     std::uint32_t count,
                                                     std::span<const std::uint8_t> data,
                                                     std::vector<ResourceKey>& damaged) {
  std::vector<ResourceEntry> entries;
  std::size_t pos = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    // An index entry has 28 fixed bytes: type, id, name length and a field written as zero and not
    // read here, 2 bytes each; offset and size, 8 each; and a checksum of 4. The name's bytes
    // follow.
    auto type = ReadLE<std::uint16_t>(index, pos);
    auto id = ReadLE<std::uint16_t>(index, pos + 2);
    auto nameLength = ReadLE<std::uint16_t>(index, pos + 4);
    auto offset = ReadLE<std::uint64_t>(index, pos + 8);
    auto size = ReadLE<std::uint64_t>(index, pos + 16);
    auto crc = ReadLE<std::uint32_t>(index, pos + 24);
    if (!type || !id || !nameLength || !offset || !size || !crc) {
      return std::nullopt;
    }
    pos += ResourceBundle::kIndexEntryFixedSize;
    // The checksum read has shown that the fixed part is there, so this subtraction cannot wrap.
    if (index.size() - pos < *nameLength) {
      return std::nullopt;
    }
    if (*offset > data.size() || data.size() - *offset < *size) {
      return std::nullopt;
    }
    ResourceEntry entry;
    entry.key.type = *type;
    entry.key.id = *id;
    entry.key.name.assign(reinterpret_cast<const char*>(index.data() + pos), *nameLength);
    pos += *nameLength;
    auto bytes = data.subspan(static_cast<std::size_t>(*offset), static_cast<std::size_t>(*size));
    if (Crc32(bytes) != *crc) {
      damaged.push_back(std::move(entry.key));  // reads as missing; the others stay usable
      continue;
    }
    entry.data.assign(bytes.begin(), bytes.end());
    entries.push_back(std::move(entry));
  }
  // Bytes left over mean that the count and the index disagree.
  if (pos != index.size()) {
    return std::nullopt;
  }
  return entries;
}

}  // namespace

ResourceKey ResourceKey::Id(ResourceType type, std::uint16_t id) {
  return ResourceKey{static_cast<std::uint16_t>(type), id, {}};
}

ResourceKey ResourceKey::Named(ResourceType type, std::string name) {
  return ResourceKey{static_cast<std::uint16_t>(type), 0, std::move(name)};
}

// An empty name marks a numbered key, so a named key never matches a numbered one, and the id
// counts only when both names are empty.
bool ResourceKey::Matches(const ResourceKey& other) const {
  if (type != other.type || name.empty() != other.name.empty()) {
    return false;
  }
  return name.empty() ? id == other.id : EqualsIgnoringAsciiCase(name, other.name);
}

std::string ResourceKey::Describe() const {
  std::string typeText;
  switch (static_cast<ResourceType>(type)) {
    case ResourceType::String:
      typeText = "string";
      break;
    case ResourceType::RcData:
      typeText = "rcdata";
      break;
    default:
      typeText = "type " + std::to_string(type);
  }
  return typeText + " " + (name.empty() ? std::to_string(id) : "\"" + name + "\"");
}

// Bytes before the bundle are ignored, so a whole executable can be passed in. bundleSize is
// written only on success.
std::optional<ResourceBundle> ResourceBundle::ParseAtEnd(std::span<const std::uint8_t> bytes,
                                                         std::uint64_t* bundleSize) {
  if (bytes.size() < kTrailerSize) {
    return std::nullopt;
  }
  const auto trailer = bytes.subspan(bytes.size() - kTrailerSize);
  if (std::memcmp(trailer.data(), kMagic, sizeof kMagic) != 0) {
    return std::nullopt;
  }
  // The trailer's last 4 bytes check the 36 before them; no size in it is used until that holds.
  const auto trailerCrc = ReadLE<std::uint32_t>(trailer, 36);
  if (!trailerCrc || Crc32(trailer.first(36)) != *trailerCrc) {
    return std::nullopt;
  }
  const auto version = ReadLE<std::uint32_t>(trailer, 8);
  const auto count = ReadLE<std::uint32_t>(trailer, 12);
  const auto indexSize = ReadLE<std::uint64_t>(trailer, 16);
  const auto size = ReadLE<std::uint64_t>(trailer, 24);
  const auto indexCrc = ReadLE<std::uint32_t>(trailer, 32);
  if (!version || *version != kVersion || !count || !indexSize || !size || !indexCrc) {
    return std::nullopt;
  }
  // After these tests the bundle lies inside the bytes and the index fits before its trailer, so
  // the subtractions below cannot wrap. A bundle of 80 bytes with an index of 30 leaves 80 - 40 -
  // 30 = 10 bytes of data.
  if (*size > bytes.size() || *size < kTrailerSize || *size - kTrailerSize < *indexSize) {
    return std::nullopt;
  }
  const auto bundle = bytes.subspan(bytes.size() - static_cast<std::size_t>(*size));
  const std::size_t dataSize = bundle.size() - kTrailerSize - static_cast<std::size_t>(*indexSize);
  const auto index = bundle.subspan(dataSize, static_cast<std::size_t>(*indexSize));
  if (Crc32(index) != *indexCrc) {
    return std::nullopt;
  }
  std::vector<ResourceKey> damaged;
  auto entries = ParseIndex(index, *count, bundle.first(dataSize), damaged);
  if (!entries) {
    return std::nullopt;
  }
  ResourceBundle result;
  result.entries_ = std::move(*entries);
  result.damaged_ = std::move(damaged);
  if (bundleSize != nullptr) {
    *bundleSize = *size;
  }
  return result;
}

ResourceBundle ResourceBundle::ReadFromFile(const std::filesystem::path& file) {
#ifndef _WIN32
  // Mapped rather than read: every start reads its own bundle, a megabyte or more of pictures
  // that a run in the terminal never shows, and reading it would copy it twice before the
  // entries take their copies.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return {};
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_size < static_cast<off_t>(kTrailerSize)) {
    ::close(fd);
    return {};
  }
  const auto length = static_cast<std::size_t>(info.st_size);
  // The mapping outlives the descriptor, so fd can be closed at once; the size test above also
  // keeps an empty file from reaching mmap, which rejects a zero length.
  void* const mapped = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (mapped == MAP_FAILED) {
    return {};
  }
  // The entries hold copies of their bytes, so nothing points into the mapping once it is removed.
  auto parsed = ParseAtEnd(std::span(static_cast<const std::uint8_t*>(mapped), length));
  ::munmap(mapped, length);
  return parsed ? std::move(*parsed) : ResourceBundle{};
#else
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return {};
  }
  in.seekg(0, std::ios::end);
  const std::streamoff fileSize = in.tellg();
  if (fileSize < static_cast<std::streamoff>(kTrailerSize)) {
    return {};
  }
  std::vector<std::uint8_t> trailer(kTrailerSize);
  in.seekg(fileSize - static_cast<std::streamoff>(kTrailerSize));
  if (!in.read(reinterpret_cast<char*>(trailer.data()), kTrailerSize)) {
    return {};
  }
  // The size is checked against the file before it sets the buffer's length; the checksums are
  // left to ParseAtEnd, which needs only the bundle's own bytes.
  const auto size = ReadLE<std::uint64_t>(trailer, 24);
  if (std::memcmp(trailer.data(), kMagic, sizeof kMagic) != 0 || !size ||
      *size > static_cast<std::uint64_t>(fileSize) || *size < kTrailerSize) {
    return {};
  }
  std::vector<std::uint8_t> bundle(static_cast<std::size_t>(*size));
  in.seekg(fileSize - static_cast<std::streamoff>(*size));
  if (!in.read(reinterpret_cast<char*>(bundle.data()), static_cast<std::streamsize>(*size))) {
    return {};
  }
  auto parsed = ParseAtEnd(bundle);
  return parsed ? std::move(*parsed) : ResourceBundle{};
#endif
}

// The span points into the entry's own storage, so it must not be used after that entry is
// replaced or removed or the bundle is destroyed.
std::optional<std::span<const std::uint8_t>> ResourceBundle::Find(const ResourceKey& key) const {
  for (const auto& entry : entries_) {
    if (entry.key.Matches(key)) {
      return std::span<const std::uint8_t>(entry.data);
    }
  }
  return std::nullopt;
}

std::optional<std::span<const std::uint8_t>> ResourceBundle::Find(ResourceType type,
                                                                  std::uint16_t id) const {
  return Find(ResourceKey::Id(type, id));
}

std::optional<std::span<const std::uint8_t>> ResourceBundle::Find(ResourceType type,
                                                                  std::string_view name) const {
  return Find(ResourceKey::Named(type, std::string(name)));
}

// Tells a resource that was dropped for a bad checksum from one that was not in the bundle, which
// Find alone cannot do.
bool ResourceBundle::Damaged(const ResourceKey& key) const {
  return std::any_of(damaged_.begin(), damaged_.end(),
                     [&](const ResourceKey& damaged) { return damaged.Matches(key); });
}

void ResourceBundle::Put(const ResourceKey& key, std::vector<std::uint8_t> data) {
  // The index stores the name's length in 16 bits. Throwing before any change leaves the bundle as
  // it was.
  if (key.name.size() > 0xFFFF) {
    throw std::length_error("resource name longer than 65535 bytes");
  }
  std::erase_if(damaged_, [&](const ResourceKey& damaged) { return damaged.Matches(key); });
  for (auto& entry : entries_) {
    if (entry.key.Matches(key)) {
      // The new key may spell the name in another case; that spelling is the one kept.
      entry.key = key;
      entry.data = std::move(data);
      return;
    }
  }
  entries_.push_back(ResourceEntry{key, std::move(data)});
}

bool ResourceBundle::Remove(const ResourceKey& key) {
  std::erase_if(damaged_, [&](const ResourceKey& damaged) { return damaged.Matches(key); });
  const auto before = entries_.size();
  std::erase_if(entries_, [&](const ResourceEntry& e) { return e.key.Matches(key); });
  return entries_.size() != before;
}

void ResourceBundle::RemoveType(ResourceType type) {
  std::erase_if(entries_, [&](const ResourceEntry& e) {
    return e.key.type == static_cast<std::uint16_t>(type);
  });
}

// An entry's offset is the length of the data gathered before it. One entry named "ab" with 10
// data bytes gives 10 of data, 28 + 2 = 30 of index and a 40-byte trailer, so the total is 80.
std::vector<std::uint8_t> ResourceBundle::Serialize() const {
  std::vector<std::uint8_t> data;
  std::vector<std::uint8_t> index;
  for (const auto& entry : entries_) {
    AppendLE<std::uint16_t>(index, entry.key.type);
    AppendLE<std::uint16_t>(index, entry.key.name.empty() ? entry.key.id : 0);
    AppendLE<std::uint16_t>(index, static_cast<std::uint16_t>(entry.key.name.size()));
    AppendLE<std::uint16_t>(index, 0);
    AppendLE<std::uint64_t>(index, data.size());
    AppendLE<std::uint64_t>(index, entry.data.size());
    AppendLE<std::uint32_t>(index, Crc32(entry.data));
    index.insert(index.end(), entry.key.name.begin(), entry.key.name.end());
    data.insert(data.end(), entry.data.begin(), entry.data.end());
  }
  std::vector<std::uint8_t> out = std::move(data);
  const std::uint32_t indexCrc = Crc32(index);
  out.insert(out.end(), index.begin(), index.end());
  const std::uint64_t total = out.size() + kTrailerSize;
  const std::size_t trailerStart = out.size();
  out.insert(out.end(), std::begin(kMagic), std::end(kMagic));
  AppendLE<std::uint32_t>(out, kVersion);
  AppendLE<std::uint32_t>(out, static_cast<std::uint32_t>(entries_.size()));
  AppendLE<std::uint64_t>(out, index.size());
  AppendLE<std::uint64_t>(out, total);
  AppendLE<std::uint32_t>(out, indexCrc);
  // The checksum is computed over the trailer bytes written so far, so it must stay the last
  // field.
  AppendLE<std::uint32_t>(out, Crc32(std::span<const std::uint8_t>(out).subspan(trailerStart)));
  return out;
}

}  // namespace platform
