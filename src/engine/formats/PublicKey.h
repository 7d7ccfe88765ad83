#pragma once
// Ed25519 public keys and signatures as the signed update list uses them: the 32 raw key bytes,
// written as 64 lowercase hexadecimal digits, and the public half of a PEM key file.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/formats/Expected.h"

namespace engine {

using PublicKey = std::array<std::uint8_t, 32>;
using Signature = std::array<std::uint8_t, 64>;

// The largest key file read. An Ed25519 PEM file is about 120 bytes; the cap leaves room for
// comments and other blocks beside the key.
inline constexpr std::size_t kMaxKeyFileBytes = 64 * 1024;

// 64 lowercase hexadecimal digits.
std::string PublicKeyText(const PublicKey& key);

// Exactly 64 lowercase hexadecimal digits; anything else (upper case included) is nothing.
std::optional<PublicKey> ParsePublicKeyText(std::string_view text);

// The public half of a PEM file that holds an Ed25519 public key ("BEGIN PUBLIC KEY") or an
// unencrypted PKCS#8 private key ("BEGIN PRIVATE KEY", as `openssl genpkey -algorithm ed25519`
// writes it). The error names the file and says what to do; a key protected by a passphrase is
// refused, never asked for.
Expected<PublicKey, std::string> ReadPublicKeyFile(const std::filesystem::path& file);

}  // namespace engine
