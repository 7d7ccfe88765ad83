/*
 * Builds image packs and takes them apart again. BuildPack joins the images, appends the index,
 * and XORs the whole with its own digest, which it stores in the clear at the end. RestorePack
 * undoes the XOR with that trailer, checks the digest and collects the index. A caller then goes
 * from an id to an offset with FindEntry and from the offset to the picture's bytes with PngAt.
 */
#include "skin/PackFormat.h"

#include <openssl/sha.h>

#include <cstring>

#include "platform/ByteIO.h"

namespace skin {
namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// PNG lengths are big-endian, unlike the pack's own little-endian index. The caller makes sure
// that four bytes are there.
std::uint32_t ReadBE32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
         (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

}  // namespace

std::vector<std::uint8_t> BuildPack(const std::vector<PackImage>& images) {
  std::vector<std::uint8_t> body;
  std::vector<std::uint8_t> index;
  for (const auto& image : images) {
    platform::AppendLE<std::uint32_t>(index, static_cast<std::uint32_t>(image.id));
    platform::AppendLE<std::uint32_t>(index, static_cast<std::uint32_t>(image.png.size()));
    // The offset is the body's size before this image is added. Images of 100 and 50 bytes get
    // offsets 0 and 100; the index then starts at 150, the body is 174 bytes and the stored pack
    // 194.
    platform::AppendLE<std::uint32_t>(index, static_cast<std::uint32_t>(body.size()));
    body.insert(body.end(), image.png.begin(), image.png.end());
  }
  body.insert(body.end(), index.begin(), index.end());
  std::uint8_t digest[kDigestSize];
  // The digest must be taken before the XOR below, because RestorePack hashes the plain body.
  SHA1(body.data(), body.size(), digest);
  for (std::size_t i = 0; i < body.size(); ++i) {
    body[i] ^= digest[i % kDigestSize];
  }
  body.insert(body.end(), digest, digest + kDigestSize);
  return body;
}

std::optional<RestoredPack> RestorePack(std::span<const std::uint8_t> stored,
                                        PackProblem* problem) {
  auto fail = [&](PackProblem why) -> std::optional<RestoredPack> {
    if (problem != nullptr) {
      *problem = why;
    }
    return std::nullopt;
  };
  // One record is the least a pack can hold, which also keeps the subtractions below from
  // wrapping. A pack built from no images is only a digest and ends here.
  if (stored.size() < kDigestSize + kRecordSize) {
    return fail(PackProblem::TooShort);
  }
  const std::size_t size = stored.size() - kDigestSize;
  const auto trailer = stored.subspan(size);
  RestoredPack pack;
  pack.body.assign(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(size));
  for (std::size_t i = 0; i < size; ++i) {
    pack.body[i] ^= trailer[i % kDigestSize];
  }
  std::uint8_t digest[kDigestSize];
  SHA1(pack.body.data(), pack.body.size(), digest);
  if (std::memcmp(digest, trailer.data(), kDigestSize) != 0) {
    return fail(PackProblem::DigestMismatch);
  }
  // Backwards from the end, down to the record of the image at offset 0.
  for (std::size_t at = size - kRecordSize;; at -= kRecordSize) {
    PackEntry entry;
    entry.id = static_cast<std::int32_t>(*platform::ReadLE<std::uint32_t>(pack.body, at));
    entry.reserved = *platform::ReadLE<std::uint32_t>(pack.body, at + 4);
    entry.offset = static_cast<std::int32_t>(*platform::ReadLE<std::uint32_t>(pack.body, at + 8));
    pack.index.push_back(entry);
    // The first image has offset 0 and its record comes first in the index, so reading backwards
    // meets it last. This is the only mark of where the index begins.
    if (entry.offset == 0) {
      break;
    }
    // Fewer than 12 bytes remain before this record, so another step back would wrap the unsigned
    // position.
    if (at < kRecordSize) {
      return fail(PackProblem::NoIndex);
    }
  }
  if (problem != nullptr) {
    *problem = PackProblem::None;
  }
  return pack;
}

std::string Describe(PackProblem problem) {
  switch (problem) {
    case PackProblem::None:
      return "intact";
    case PackProblem::TooShort:
      return "too short to hold an image pack";
    case PackProblem::DigestMismatch:
      return "damaged (its SHA-1 digest does not match)";
    case PackProblem::NoIndex:
      return "malformed (no index record for the image at offset 0)";
  }
  return "malformed";
}

const PackEntry* FindEntry(const RestoredPack& pack, std::int32_t id) {
  for (const auto& entry : pack.index) {
    if (entry.id == id) {
      return &entry;
    }
  }
  return nullptr;
}

std::optional<std::span<const std::uint8_t>> PngAt(const std::vector<std::uint8_t>& body,
                                                   std::int64_t offset) {
  if (offset < 0 || static_cast<std::uint64_t>(offset) >= body.size()) {
    return std::nullopt;
  }
  // The span runs to the end of the body, since the index entry's length is not used; the chunks
  // themselves tell where the PNG ends.
  const auto png = std::span<const std::uint8_t>(body).subspan(static_cast<std::size_t>(offset));
  if (png.size() < 8 || std::memcmp(png.data(), kPngSignature, 8) != 0) {
    return std::nullopt;
  }
  std::size_t at = 8;
  while (png.size() - at >= 12) {
    const std::uint64_t length = ReadBE32(png, at);
    const bool end = std::memcmp(png.data() + at + 4, "IEND", 4) == 0;
    // A chunk is 12 bytes (length, type, checksum) plus its data. Subtracting from what is left,
    // rather than adding to the position, keeps a huge length from overflowing.
    if (png.size() - at - 12 < length) {
      return std::nullopt;
    }
    at += 12 + static_cast<std::size_t>(length);
    if (end) {
      return png.first(at);
    }
  }
  return std::nullopt;
}

}  // namespace skin
