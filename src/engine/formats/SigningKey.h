#pragma once
// The publisher's Ed25519 private key: made by `launcher-publish keygen`, read from its PKCS#8
// PEM file, and used to sign the exact bytes of files.xml.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "engine/formats/Expected.h"
#include "engine/formats/PemKeyFile.h"
#include "engine/formats/PublicKey.h"

namespace engine {

class SigningKey {
 public:
  // Reads an unencrypted Ed25519 private key from a PEM file, as launcher-publish keygen and
  // `openssl genpkey -algorithm ed25519` write it. The error names the file and says what to do.
  static Expected<SigningKey, std::string> ReadFile(const std::filesystem::path& file);

  const PublicKey& Public() const { return public_; }

  // The Ed25519 signature of the bytes (the same for the same key and bytes).
  Signature Sign(std::span<const std::uint8_t> bytes) const;

 private:
  explicit SigningKey(PemKey key);

  PemKey key_;
  PublicKey public_{};
};

// Makes a new key pair and writes its private key to `file` as PKCS#8 PEM. The file is created
// with mode 0600, so it is never readable by others, and an existing file is never replaced.
// Returns the public key; on an error, no file is left behind.
Expected<PublicKey, std::string> WriteNewSigningKey(const std::filesystem::path& file);

}  // namespace engine
