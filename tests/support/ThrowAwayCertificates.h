#pragma once
// A certificate authority made for one test and the server certificates TLS tests need, made
// with the openssl program: one that verifies for 127.0.0.1 and localhost, and three that must
// not.

#include <filesystem>

namespace testing_support {

enum class ServerCertificate {
  Trusted,        // signed by the authority, for 127.0.0.1 and localhost
  WrongHostName,  // signed by the authority, for another host name only
  SelfSigned,     // for 127.0.0.1 and localhost, signed by its own key
  Expired,        // signed by the authority, for 127.0.0.1 and localhost, ended in 2020
};

class ThrowAwayCertificates {
 public:
  // Writes the files into `folder`, which is created.
  explicit ThrowAwayCertificates(std::filesystem::path folder);

  // The authority's certificate as one PEM file (for SSL_CERT_FILE) and as a folder of hashed
  // names (for SSL_CERT_DIR).
  std::filesystem::path AuthorityFile() const { return folder_ / "authority.pem"; }
  std::filesystem::path AuthorityFolder() const { return folder_ / "authority"; }

  std::filesystem::path CertificateFile(ServerCertificate which) const;
  std::filesystem::path KeyFile() const { return folder_ / "server.key"; }  // one key for all

 private:
  std::filesystem::path folder_;
};

}  // namespace testing_support
