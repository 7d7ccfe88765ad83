/*
 * Recognises untouched default pictures by hashing the given bytes and comparing the hex digest
 * with the one listed for that id.
 */
#include "DefaultSkin.h"

#include <string_view>

#include "engine/formats/Sha256.h"

namespace skinwright {
namespace {

struct DefaultPicture {
  std::int32_t id;
  std::string_view sha256;
};

// Generated from resources/skin/pack.txt when the build is configured.
constexpr DefaultPicture kDefaultPictures[] = {
#include "DefaultSkinDigests.inc"
};

}  // namespace

bool IsDefaultSkinPicture(std::int32_t id, std::span<const std::uint8_t> png) {
  for (const DefaultPicture& picture : kDefaultPictures) {
    // The first row with this id decides; an id that is not listed is never a default picture.
    if (picture.id == id) {
      engine::Sha256 digest;
      digest.Update(png);
      return engine::HexDigest(digest.Final()) == picture.sha256;
    }
  }
  return false;
}

}  // namespace skinwright
