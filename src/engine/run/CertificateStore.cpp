/*
 * Takes the CA file and folder from the environment and sets them on a curl handle, which stays
 * untouched when neither is named.
 */
#include "engine/run/CertificateStore.h"

#include <cstdlib>

namespace engine {
namespace {

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') {
    return std::nullopt;
  }
  // Copied, because a later change to the environment may overwrite what getenv points to.
  return std::string(value);
}

}  // namespace

CertificateStore CertificateStoreFromEnvironment() {
  return {Variable("SSL_CERT_FILE"), Variable("SSL_CERT_DIR")};
}

void UseCertificateStore(CURL* handle, const CertificateStore& store) {
  if (!store.ReplacesSystemStore()) {
    return;
  }
  // A null string switches libcurl's built-in default off.
  curl_easy_setopt(handle, CURLOPT_CAINFO, store.file ? store.file->c_str() : nullptr);
  curl_easy_setopt(handle, CURLOPT_CAPATH, store.directory ? store.directory->c_str() : nullptr);
}

}  // namespace engine
