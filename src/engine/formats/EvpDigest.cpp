/*
 * Computes digests in steps on one reusable OpenSSL context. The constructor fetches the algorithm
 * and starts the first digest; Update feeds it, Final writes the result, and Reset starts the
 * next. A failing OpenSSL call becomes an exception.
 */
#include "engine/formats/EvpDigest.h"

#include <openssl/evp.h>

#include <new>
#include <stdexcept>

namespace engine {
namespace {

const char* Name(DigestAlgorithm algorithm) {
  return algorithm == DigestAlgorithm::Md5 ? "MD5" : "SHA-256";
}

}  // namespace

// The algorithm is fetched once, for the digest's life: naming it on each Reset would have
// OpenSSL look it up again for every file of a check.
struct EvpDigest::Context {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_MD* md = nullptr;
  ~Context() {
    // Both calls accept null, so this also cleans up when the constructor throws before md is set.
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(md);
  }
};

EvpDigest::EvpDigest(DigestAlgorithm algorithm)
    : context_(std::make_unique<Context>()), algorithm_(algorithm) {
  if (context_->ctx == nullptr) {
    throw std::bad_alloc();
  }
  context_->md =
      EVP_MD_fetch(nullptr, algorithm == DigestAlgorithm::Md5 ? "MD5" : "SHA256", nullptr);
  if (context_->md == nullptr) {
    throw std::runtime_error(std::string(Name(algorithm_)) + " is not available from OpenSSL");
  }
  Reset();
}

// Defined here because unique_ptr can delete Context only where the type is complete.
EvpDigest::~EvpDigest() = default;

void EvpDigest::Reset() {
  if (EVP_DigestInit_ex(context_->ctx, context_->md, nullptr) != 1) {
    throw std::runtime_error(std::string(Name(algorithm_)) + " is not available from OpenSSL");
  }
}

void EvpDigest::Update(std::span<const std::uint8_t> bytes) {
  // An empty span may hold a null pointer, so it never reaches OpenSSL.
  if (!bytes.empty() && EVP_DigestUpdate(context_->ctx, bytes.data(), bytes.size()) != 1) {
    throw std::runtime_error(std::string(Name(algorithm_)) + " update failed");
  }
}

void EvpDigest::Final(std::span<std::uint8_t> out) {
  unsigned int length = 0;
  // The size is compared first because EVP_DigestFinal_ex takes no buffer length: for SHA-256 it
  // would write 32 bytes even into a 16-byte span.
  if (static_cast<int>(out.size()) != EVP_MD_get_size(context_->md) ||
      EVP_DigestFinal_ex(context_->ctx, out.data(), &length) != 1 || length != out.size()) {
    throw std::runtime_error(std::string(Name(algorithm_)) + " final failed");
  }
}

}  // namespace engine
