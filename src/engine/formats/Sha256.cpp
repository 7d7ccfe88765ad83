#include "engine/formats/Sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

#include "engine/formats/LowercaseHex.h"

namespace engine {

struct Sha256::Context {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ~Context() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
  if (context_->ctx == nullptr) {
    throw std::bad_alloc();
  }
  Reset();
}

Sha256::~Sha256() = default;

void Sha256::Reset() {
  if (EVP_DigestInit_ex(context_->ctx, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 is not available from OpenSSL");
  }
}

void Sha256::Update(std::span<const std::uint8_t> bytes) {
  if (!bytes.empty() && EVP_DigestUpdate(context_->ctx, bytes.data(), bytes.size()) != 1) {
    throw std::runtime_error("SHA-256 update failed");
  }
}

Sha256Digest Sha256::Final() {
  Sha256Digest digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context_->ctx, digest.data(), &length) != 1 || length != digest.size()) {
    throw std::runtime_error("SHA-256 final failed");
  }
  return digest;
}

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
