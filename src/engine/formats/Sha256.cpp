#include "engine/formats/Sha256.h"

#include <stdexcept>

#include "engine/formats/LowercaseHex.h"

namespace engine {

std::string HexDigest(const Sha256Digest& digest) {
  return LowercaseHex(digest);
}

std::optional<Sha256Digest> ParseSha256(std::string_view text) {
  Sha256Digest digest{};
  if (text.size() != 2 * digest.size()) {
    return std::nullopt;
  }
  // Lists may write the digits in either case, as they do for MD5.
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'F') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  if (!ParseLowercaseHex(lower, digest)) {
    return std::nullopt;
  }
  return digest;
}

}  // namespace engine
