#pragma once
// The default skin's image pack as every build embeds it (resources/skin/pack.txt), known by
// the SHA-256 digests of its pictures: it tells an operator which pictures are still ours.

#include <cstdint>
#include <span>

namespace skinwright {

// Whether `png` is, byte for byte, the default skin's picture of this id.
bool IsDefaultSkinPicture(std::int32_t id, std::span<const std::uint8_t> png);

}  // namespace skinwright
