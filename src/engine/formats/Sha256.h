#pragma once
// SHA-256 digests through OpenSSL's EVP interface (which uses the processor's SHA extensions
// where they exist). Signed update lists name every file by its SHA-256.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace engine {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  // Starts a new digest.
  void Reset();
  void Update(std::span<const std::uint8_t> bytes);
  // Ends the digest; Reset before the next one.
  Sha256Digest Final();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

// 64 lower-case hexadecimal digits, high nibble first.
std::string HexDigest(const Sha256Digest& digest);

// Exactly 64 hexadecimal digits (either case); nothing for anything else.
std::optional<Sha256Digest> ParseSha256(std::string_view text);

}  // namespace engine
