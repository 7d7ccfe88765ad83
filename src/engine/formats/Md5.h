#pragma once
// MD5 digests through OpenSSL's EVP interface.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "engine/formats/EvpDigest.h"

namespace engine {

using Md5Digest = std::array<std::uint8_t, 16>;

using Md5 = FixedDigest<DigestAlgorithm::Md5, 16>;

// 32 lower-case hexadecimal digits, high nibble first.
std::string HexDigest(const Md5Digest& digest);

}  // namespace engine
