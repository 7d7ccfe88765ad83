#pragma once
// The resource bundle: typed resources (raw data, string table entries, ...) keyed by an integer
// id or by a name, carried at the end of the launcher's own executable. The layout is described
// in docs/resource-bundle.md. Parsing never reads outside the given bytes: a truncated or damaged
// bundle reads as "no bundle", a damaged entry as a missing entry.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Resource types, numbered as the Win32 resource types they stand in for.
enum class ResourceType : std::uint16_t {
  String = 6,   // one entry of the string table, UTF-8 text, keyed by string id
  RcData = 10,  // raw bytes (settings record, image pack, font file, ...)
};

// An entry's key: an integer id when `name` is empty, otherwise the name. Names compare
// without regard to ASCII case, as resource names always have.
struct ResourceKey {
  std::uint16_t type = 0;
  std::uint16_t id = 0;
  std::string name;

  static ResourceKey Id(ResourceType type, std::uint16_t id);
  static ResourceKey Named(ResourceType type, std::string name);
  bool Matches(const ResourceKey& other) const;
  std::string Describe() const;  // "rcdata 64832", "rcdata \"Quattrocento\"", "type 99 7"
};

struct ResourceEntry {
  ResourceKey key;
  std::vector<std::uint8_t> data;
};

class ResourceBundle {
 public:
  static constexpr std::size_t kTrailerSize = 40;
  static constexpr std::size_t kIndexEntryFixedSize = 28;
  static constexpr char kMagic[8] = {'L', 'N', 'C', 'H', 'B', 'N', 'D', 'L'};
  static constexpr std::uint32_t kVersion = 1;

  // Reads the bundle that ends at the end of `bytes`. Returns nothing when there is no intact
  // bundle there. `bundleSize`, when given, receives the bundle's length in bytes.
  static std::optional<ResourceBundle> ParseAtEnd(std::span<const std::uint8_t> bytes,
                                                  std::uint64_t* bundleSize = nullptr);

  // Reads only the bundle at the end of a file (not the rest of it). A missing file, a file
  // without a bundle or with a damaged one gives an empty bundle.
  static ResourceBundle ReadFromFile(const std::filesystem::path& file);

  std::optional<std::span<const std::uint8_t>> Find(const ResourceKey& key) const;
  std::optional<std::span<const std::uint8_t>> Find(ResourceType type, std::uint16_t id) const;
  std::optional<std::span<const std::uint8_t>> Find(ResourceType type, std::string_view name) const;

  // Whether the bundle held an entry with this key whose bytes failed their checksum. Find
  // reports such an entry as missing; a reader for which "missing" means "less protection"
  // asks this too, so that damage never switches a safeguard off.
  bool Damaged(const ResourceKey& key) const;

  // Adds the entry or replaces the data of the entry with the same key.
  void Put(const ResourceKey& key, std::vector<std::uint8_t> data);
  // Removes the entry with this key; false when there was none.
  bool Remove(const ResourceKey& key);
  // Removes every entry of a type.
  void RemoveType(ResourceType type);

  const std::vector<ResourceEntry>& Entries() const { return entries_; }
  bool Empty() const { return entries_.empty(); }

  // The bundle's bytes, ready to be appended to an executable image.
  std::vector<std::uint8_t> Serialize() const;

 private:
  std::vector<ResourceEntry> entries_;
  std::vector<ResourceKey> damaged_;  // left out for failing their checksum
};

}  // namespace platform
