#include "engine/formats/PublicKey.h"

#include "engine/formats/LowercaseHex.h"
#include "engine/formats/PemKeyFile.h"

namespace engine {

std::string PublicKeyText(const PublicKey& key) {
  return LowercaseHex(key);
}

std::optional<PublicKey> ParsePublicKeyText(std::string_view text) {
  PublicKey key{};
  if (!ParseLowercaseHex(text, key)) {
    return std::nullopt;
  }
  return key;
}

Expected<PublicKey, std::string> ReadPublicKeyFile(const std::filesystem::path& file) {
  const auto key = ReadEd25519PemKey(file, PemKeyHalf::PublicOrPrivate);
  if (!key) {
    return MakeUnexpected(key.Error());
  }
  return RawPublicKey(key.Value().get());
}

}  // namespace engine
