/*
 * Gives an MD5 digest as text through the shared hexadecimal conversion.
 */
#include "engine/formats/Md5.h"

#include "engine/formats/LowercaseHex.h"

namespace engine {

std::string HexDigest(const Md5Digest& digest) {
  return LowercaseHex(digest);
}

}  // namespace engine
