#pragma once
// The image pack: complete PNG files back to back, then an index of 12-byte records, scrambled
// with the SHA-1 digest of the plain body, which follows as a 20-byte trailer. The index is read
// from the end of the body backwards, down to the record of the image at offset 0.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace skin {

inline constexpr std::uint16_t kPackResourceId = 1;
inline constexpr std::size_t kDigestSize = 20;
inline constexpr std::size_t kRecordSize = 12;

struct PackEntry {
  std::int32_t id = 0;
  std::uint32_t reserved = 0;  // not read; the builder stores the image's length here
  std::int32_t offset = 0;
};

struct PackImage {
  std::int32_t id = 0;
  std::vector<std::uint8_t> png;
};

// The stored bytes of a pack holding the images in the given order.
std::vector<std::uint8_t> BuildPack(const std::vector<PackImage>& images);

enum class PackProblem { None, TooShort, DigestMismatch, NoIndex };

struct RestoredPack {
  std::vector<std::uint8_t> body;  // the plain body, index included
  std::vector<PackEntry> index;    // in reading order: the record nearest the end first
};

// Restores and checks stored pack bytes. Nothing is read outside them; a pack that is too
// short, fails its digest or has no record at offset 0 gives nothing and names the problem.
std::optional<RestoredPack> RestorePack(std::span<const std::uint8_t> stored,
                                        PackProblem* problem = nullptr);

std::string Describe(PackProblem problem);

// The first entry with this id (the one nearest the end of the body when two share it).
const PackEntry* FindEntry(const RestoredPack& pack, std::int32_t id);

// The bytes of the PNG that starts at `offset` in the body, through its IEND chunk; nothing
// when no complete PNG starts there.
std::optional<std::span<const std::uint8_t>> PngAt(const std::vector<std::uint8_t>& body,
                                                   std::int64_t offset);

}  // namespace skin
