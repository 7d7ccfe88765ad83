#pragma once
// The public keys a launcher trusts to sign its update list (skinwright trust add). They travel
// in the resource bundle as the raw-data resource "trusted-keys": the keys' 32 raw bytes each,
// back to back (docs/resource-bundle.md). A launcher without the resource trusts no key and
// applies lists as it always did.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/formats/Expected.h"
#include "engine/formats/PublicKey.h"
#include "platform/ResourceBundle.h"

namespace engine {

inline constexpr std::string_view kTrustedKeysResource = "trusted-keys";
// The most keys a launcher trusts; more is a damaged resource, not a real key ring.
inline constexpr std::size_t kMaxTrustedKeys = 64;

// The keys of the resource's bytes: 1 to kMaxTrustedKeys keys of 32 bytes. Anything else (no
// bytes, a cut key, too many keys) is an error, never "no keys": the operator meant some.
Expected<std::vector<PublicKey>, std::string> ParseTrustedKeys(std::span<const std::uint8_t> bytes);

// The resource's bytes for these keys.
std::vector<std::uint8_t> EncodeTrustedKeys(std::span<const PublicKey> keys);

// The launcher's trusted keys from its resources: none when the resource is missing, an error
// when it is malformed.
Expected<std::vector<PublicKey>, std::string> ReadTrustedKeys(
    const platform::ResourceBundle& resources);

}  // namespace engine
