/*
 * Finds how far an executable's own bytes reach by taking the furthest end among its headers,
 * tables, segments and sections. InspectExecutable picks the parser from the first bytes, and
 * ElfImageEnd or PeImageEnd then walks the tables, passing ranges to Cover, which widens a running
 * end. Offsets and sizes come from the file itself, so a field that cannot be read or a range that
 * leaves the file makes the whole result empty. Bytes past the returned end belong to no range the
 * walk covered.
 */
#include "platform/ExecutableImage.h"

#include <algorithm>

#include "platform/ByteIO.h"

namespace platform {
namespace {

// Grows `end` to cover [offset, offset + size); false when that range lies outside the file.
bool Cover(std::uint64_t& end, std::uint64_t offset, std::uint64_t size, std::uint64_t fileSize) {
  // Subtracting from the file size instead of adding offset and size keeps huge values from
  // wrapping: with 100 bytes in the file, offset 90 and size 20 fail because only 10 are left.
  if (offset > fileSize || fileSize - offset < size) {
    return false;
  }
  end = std::max(end, offset + size);
  return true;
}

// Word is the width of the file's address and offset fields, 64 or 32 bits; the positions below
// follow the ELF header layout for that width.
template <typename Word>
std::optional<std::uint64_t> ElfImageEnd(std::span<const std::uint8_t> f) {
  constexpr bool k64 = sizeof(Word) == 8;
  const auto phoff = ReadLE<Word>(f, k64 ? 32 : 28);
  const auto shoff = ReadLE<Word>(f, k64 ? 40 : 32);
  const auto ehsize = ReadLE<std::uint16_t>(f, k64 ? 52 : 40);
  const auto phentsize = ReadLE<std::uint16_t>(f, k64 ? 54 : 42);
  const auto phnum = ReadLE<std::uint16_t>(f, k64 ? 56 : 44);
  const auto shentsize = ReadLE<std::uint16_t>(f, k64 ? 58 : 46);
  const auto shnum = ReadLE<std::uint16_t>(f, k64 ? 60 : 48);
  if (!phoff || !shoff || !ehsize || !phentsize || !phnum || !shentsize || !shnum) {
    return std::nullopt;
  }
  const std::uint64_t size = f.size();
  std::uint64_t end = 0;
  if (!Cover(end, 0, *ehsize, size) ||
      !Cover(end, *phoff, std::uint64_t{*phentsize} * *phnum, size) ||
      !Cover(end, *shoff, std::uint64_t{*shentsize} * *shnum, size)) {
    return std::nullopt;
  }
  for (std::uint16_t i = 0; i < *phnum; ++i) {
    const std::uint64_t ph = *phoff + std::uint64_t{i} * *phentsize;
    const auto offset = ReadLE<Word>(f, static_cast<std::size_t>(ph + (k64 ? 8 : 4)));
    const auto filesz = ReadLE<Word>(f, static_cast<std::size_t>(ph + (k64 ? 32 : 16)));
    if (!offset || !filesz || !Cover(end, *offset, *filesz, size)) {
      return std::nullopt;
    }
  }
  constexpr std::uint32_t kNoBits = 8;
  for (std::uint16_t i = 0; i < *shnum; ++i) {
    const std::uint64_t sh = *shoff + std::uint64_t{i} * *shentsize;
    const auto type = ReadLE<std::uint32_t>(f, static_cast<std::size_t>(sh + 4));
    const auto offset = ReadLE<Word>(f, static_cast<std::size_t>(sh + (k64 ? 24 : 16)));
    const auto secsize = ReadLE<Word>(f, static_cast<std::size_t>(sh + (k64 ? 32 : 20)));
    if (!type || !offset || !secsize) {
      return std::nullopt;
    }
    // A section of this type records a size but takes no bytes in the file, so counting it would
    // push the end too far.
    if (*type != kNoBits && !Cover(end, *offset, *secsize, size)) {
      return std::nullopt;
    }
  }
  return end;
}

std::optional<std::uint64_t> PeImageEnd(std::span<const std::uint8_t> f) {
  const auto peOffset = ReadLE<std::uint32_t>(f, 0x3C);
  if (!peOffset || !ReadLE<std::uint32_t>(f, *peOffset) ||
      *ReadLE<std::uint32_t>(f, *peOffset) != 0x00004550) {  // "PE\0\0"
    return std::nullopt;
  }
  const std::size_t coff = *peOffset + 4;
  const auto sections = ReadLE<std::uint16_t>(f, coff + 2);
  const auto optionalSize = ReadLE<std::uint16_t>(f, coff + 16);
  const auto characteristics = ReadLE<std::uint16_t>(f, coff + 18);
  constexpr std::uint16_t kExecutableImage = 0x0002;
  if (!sections || !optionalSize || !characteristics ||
      (*characteristics & kExecutableImage) == 0) {
    return std::nullopt;
  }
  const std::uint64_t size = f.size();
  // The section table follows the 20-byte COFF header and the optional header, with 40 bytes a
  // section. With the PE header at 0x80, an optional header of 240 bytes and 3 sections, it starts
  // at 132 + 20 + 240 = 392 and ends at 512.
  const std::uint64_t table = coff + 20 + *optionalSize;
  std::uint64_t end = 0;
  if (!Cover(end, 0, table + std::uint64_t{*sections} * 40, size)) {
    return std::nullopt;
  }
  for (std::uint16_t i = 0; i < *sections; ++i) {
    const std::size_t header = static_cast<std::size_t>(table + std::uint64_t{i} * 40);
    const auto rawSize = ReadLE<std::uint32_t>(f, header + 16);
    const auto rawPointer = ReadLE<std::uint32_t>(f, header + 20);
    if (!rawSize || !rawPointer || !Cover(end, *rawPointer, *rawSize, size)) {
      return std::nullopt;
    }
  }
  return end;
}

}  // namespace

std::optional<ExecutableImage> InspectExecutable(std::span<const std::uint8_t> file) {
  if (file.size() >= 16 && file[0] == 0x7F && file[1] == 'E' && file[2] == 'L' && file[3] == 'F') {
    constexpr std::uint8_t kLittleEndian = 1;
    constexpr std::uint16_t kExecutable = 2, kSharedOrPie = 3;
    const auto type = ReadLE<std::uint16_t>(file, 16);
    if (file[5] != kLittleEndian || !type || (*type != kExecutable && *type != kSharedOrPie)) {
      return std::nullopt;
    }
    // Byte 4 holds the class: 2 for 64-bit, 1 for 32-bit; other values give no result.
    const auto end = file[4] == 2   ? ElfImageEnd<std::uint64_t>(file)
                     : file[4] == 1 ? ElfImageEnd<std::uint32_t>(file)
                                    : std::nullopt;
    if (end) {
      return ExecutableImage{ExecutableFormat::Elf, *end};
    }
    return std::nullopt;
  }
  if (file.size() >= 64 && file[0] == 'M' && file[1] == 'Z') {
    if (const auto end = PeImageEnd(file)) {
      return ExecutableImage{ExecutableFormat::Pe, *end};
    }
  }
  return std::nullopt;
}

}  // namespace platform
