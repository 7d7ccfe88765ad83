#include "engine/formats/Sha256.h"

#include <array>
#include <stdexcept>
#include <tuple>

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
  std::array<char, 2 * std::tuple_size_v<Sha256Digest>> lower{};
  for (std::size_t i = 0; i < lower.size(); ++i) {
    const char c = text[i];
    lower[i] = c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (!ParseLowercaseHex(std::string_view(lower.data(), lower.size()), digest)) {
    return std::nullopt;
  }
  return digest;
}

}  // namespace engine
