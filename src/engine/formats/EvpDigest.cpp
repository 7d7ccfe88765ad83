#include "engine/formats/EvpDigest.h"

#include <openssl/evp.h>

#include <new>
#include <stdexcept>

namespace engine {
namespace {

const EVP_MD* Algorithm(DigestAlgorithm algorithm) {
  return algorithm == DigestAlgorithm::Md5 ? EVP_md5() : EVP_sha256();
}

const char* Name(DigestAlgorithm algorithm) {
  return algorithm == DigestAlgorithm::Md5 ? "MD5" : "SHA-256";
}

}  // namespace

struct EvpDigest::Context {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ~Context() { EVP_MD_CTX_free(ctx); }
};

EvpDigest::EvpDigest(DigestAlgorithm algorithm)
    : context_(std::make_unique<Context>()), algorithm_(algorithm) {
  if (context_->ctx == nullptr) {
    throw std::bad_alloc();
  }
  Reset();
}

EvpDigest::~EvpDigest() = default;

void EvpDigest::Reset() {
  if (EVP_DigestInit_ex(context_->ctx, Algorithm(algorithm_), nullptr) != 1) {
    throw std::runtime_error(std::string(Name(algorithm_)) + " is not available from OpenSSL");
  }
}

void EvpDigest::Update(std::span<const std::uint8_t> bytes) {
  if (!bytes.empty() && EVP_DigestUpdate(context_->ctx, bytes.data(), bytes.size()) != 1) {
    throw std::runtime_error(std::string(Name(algorithm_)) + " update failed");
  }
}

void EvpDigest::Final(std::span<std::uint8_t> out) {
  unsigned int length = 0;
  if (static_cast<int>(out.size()) != EVP_MD_get_size(Algorithm(algorithm_)) ||
      EVP_DigestFinal_ex(context_->ctx, out.data(), &length) != 1 || length != out.size()) {
    throw std::runtime_error(std::string(Name(algorithm_)) + " final failed");
  }
}

}  // namespace engine
