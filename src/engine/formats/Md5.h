#pragma once
// MD5 digests through OpenSSL's EVP interface.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace engine {

using Md5Digest = std::array<std::uint8_t, 16>;

class Md5 {
 public:
  Md5();
  ~Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;

  // Starts a new digest.
  void Reset();
  void Update(std::span<const std::uint8_t> bytes);
  // Ends the digest; Reset before the next one.
  Md5Digest Final();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

// 32 lower-case hexadecimal digits, high nibble first.
std::string HexDigest(const Md5Digest& digest);

}  // namespace engine
