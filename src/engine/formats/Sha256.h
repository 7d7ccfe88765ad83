#pragma once
// SHA-256 digests through OpenSSL's EVP interface (which uses the processor's SHA extensions
// where they exist). Signed update lists name every file by its SHA-256.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/formats/EvpDigest.h"

namespace engine {

using Sha256Digest = std::array<std::uint8_t, 32>;

using Sha256 = FixedDigest<DigestAlgorithm::Sha256, 32>;

// 64 lower-case hexadecimal digits, high nibble first.
std::string HexDigest(const Sha256Digest& digest);

// Exactly 64 hexadecimal digits (either case); nothing for anything else.
std::optional<Sha256Digest> ParseSha256(std::string_view text);

}  // namespace engine
