/*
 * Turns a set of trusted keys into the bytes of one resource and back. ReadTrustedKeys looks the
 * resource up and hands its bytes to ParseTrustedKeys, which checks the length and splits them;
 * EncodeTrustedKeys joins keys in the order given.
 */
#include "engine/formats/TrustedKeys.h"

#include <algorithm>

namespace engine {

Expected<std::vector<PublicKey>, std::string> ParseTrustedKeys(
    std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kKeySize = std::tuple_size_v<PublicKey>;
  // Zero is a multiple of the key size, so no bytes at all needs its own test. 64 bytes make two
  // keys; 65 are refused.
  if (bytes.empty() || bytes.size() % kKeySize != 0 || bytes.size() > kMaxTrustedKeys * kKeySize) {
    return MakeUnexpected("the resource \"" + std::string(kTrustedKeysResource) + "\" is " +
                          std::to_string(bytes.size()) + " bytes long; it holds 1 to " +
                          std::to_string(kMaxTrustedKeys) + " keys of " + std::to_string(kKeySize) +
                          " bytes");
  }
  std::vector<PublicKey> keys(bytes.size() / kKeySize);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(i * kKeySize), kKeySize,
                keys[i].begin());
  }
  return keys;
}

// The count is the caller's to keep within 1 to kMaxTrustedKeys: ParseTrustedKeys refuses the
// bytes of any other.
std::vector<std::uint8_t> EncodeTrustedKeys(std::span<const PublicKey> keys) {
  std::vector<std::uint8_t> bytes;
  for (const PublicKey& key : keys) {
    bytes.insert(bytes.end(), key.begin(), key.end());
  }
  return bytes;
}

Expected<std::vector<PublicKey>, std::string> ReadTrustedKeys(
    const platform::ResourceBundle& resources) {
  const auto key = platform::ResourceKey::Named(platform::ResourceType::RcData,
                                                std::string(kTrustedKeysResource));
  // Asked before the lookup, so that damage is reported as an error and not taken for a missing
  // resource, which means no trusted keys.
  if (resources.Damaged(key)) {
    return MakeUnexpected(std::string("the launcher's trusted keys are damaged (resource \"") +
                          std::string(kTrustedKeysResource) +
                          "\" fails its checksum): set them again with skinwright trust add");
  }
  const auto stored = resources.Find(key);
  if (!stored) {
    return std::vector<PublicKey>{};
  }
  return ParseTrustedKeys(*stored);
}

}  // namespace engine
