/*
 * Looks for one signature line that carries a trusted key and verifies over the list's exact
 * bytes. Lines with other keys are passed over before any OpenSSL work, and the first line that
 * verifies ends the search.
 */
#include "engine/formats/ListVerification.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <memory>

namespace engine {
namespace {

struct OpenSslDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Any step that fails, such as a key OpenSSL rejects or a failed allocation, ends the && chain and
// counts as not verified.
bool Verifies(std::span<const std::uint8_t> bytes, const SignatureLine& line) {
  static constexpr std::uint8_t kNothing = 0;  // OpenSSL wants a pointer even for no bytes
  std::unique_ptr<EVP_PKEY, OpenSslDeleter> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, line.key.data(), line.key.size()));
  std::unique_ptr<EVP_MD_CTX, OpenSslDeleter> context(EVP_MD_CTX_new());
  // Ed25519 hashes the message itself: no digest is named.
  const bool verified =
      key && context &&
      EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
      EVP_DigestVerify(context.get(), line.signature.data(), line.signature.size(),
                       bytes.empty() ? &kNothing : bytes.data(), bytes.size()) == 1;
  ERR_clear_error();  // a refused signature leaves a reason on the thread's queue
  return verified;
}

}  // namespace

Expected<PublicKey, SignatureRefusal> VerifyListSignatures(std::span<const std::uint8_t> list,
                                                           std::span<const SignatureLine> lines,
                                                           std::span<const PublicKey> trusted) {
  std::size_t checks = 0;
  // The limit counts checks, not lines: a hundred lines with other keys ahead of a trusted one do
  // not keep it from being tried.
  for (std::size_t i = 0; i < lines.size() && checks < kMaxSignatureChecks; ++i) {
    const SignatureLine& line = lines[i];
    // Lines are equal only when key and signature both match, so two different signatures by one
    // key are both tried.
    if (std::find(trusted.begin(), trusted.end(), line.key) == trusted.end() ||
        std::find(lines.begin(), lines.begin() + i, line) != lines.begin() + i) {
      continue;  // not ours to check, or a repeat of a line already checked
    }
    ++checks;
    if (Verifies(list, line)) {
      return line.key;
    }
  }
  // Zero checks means no line had a trusted key, since the first line that has one cannot repeat
  // an earlier line.
  if (checks == 0) {
    return MakeUnexpected(SignatureRefusal::NoTrustedKey);
  }
  return MakeUnexpected(SignatureRefusal::NotVerified);
}

std::string_view DescribeSignatureRefusal(SignatureRefusal refusal) {
  switch (refusal) {
    case SignatureRefusal::NoTrustedKey:
      return "no signature by a trusted key";
    case SignatureRefusal::NotVerified:
      return "the signatures by trusted keys do not match the list's bytes";
  }
  // Reached only by a value outside the enumerators.
  return "unknown";
}

}  // namespace engine
