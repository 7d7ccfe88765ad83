#pragma once
// Recognises executables (ELF and PE) and tells where the image the loader uses ends, so that
// bytes appended after it (the resource bundle) can be replaced without stacking.

#include <cstdint>
#include <optional>
#include <span>

namespace platform {

enum class ExecutableFormat { Elf, Pe };

struct ExecutableImage {
  ExecutableFormat format;
  std::uint64_t imageEnd;  // offset just past the last byte the image itself uses
};

// Nothing when the bytes are not a well-formed ELF or PE executable.
std::optional<ExecutableImage> InspectExecutable(std::span<const std::uint8_t> file);

}  // namespace platform
