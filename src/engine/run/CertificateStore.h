#pragma once
// The CA certificates that verify the update server. libcurl does not read the conventional
// SSL_CERT_FILE and SSL_CERT_DIR variables (only the curl program does); the launcher reads them
// and hands them on, so that they replace the system's store as they do for OpenSSL's tools.

#include <curl/curl.h>

#include <optional>
#include <string>

namespace engine {

struct CertificateStore {
  std::optional<std::string> file;       // SSL_CERT_FILE: certificates in one PEM file
  std::optional<std::string> directory;  // SSL_CERT_DIR: a folder of hashed certificate names

  bool ReplacesSystemStore() const { return file || directory; }
};

// Reads the two variables; an empty value counts as unset.
CertificateStore CertificateStoreFromEnvironment();

// When the environment names a store, the handle verifies against it alone: the half it does not
// name is cleared, so the store libcurl was built with is never consulted beside it.
void UseCertificateStore(CURL* handle, const CertificateStore& store);

}  // namespace engine
