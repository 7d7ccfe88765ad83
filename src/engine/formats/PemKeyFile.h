#pragma once
// Reading Ed25519 keys from PEM files through OpenSSL, for the public-key reader and the
// publisher's signing key. The file's bytes are wiped from memory once OpenSSL has decoded them.

#include <filesystem>
#include <memory>
#include <string>

#include "engine/formats/Expected.h"
#include "engine/formats/PublicKey.h"

struct evp_pkey_st;  // OpenSSL's EVP_PKEY

namespace engine {

struct PemKeyDeleter {
  void operator()(evp_pkey_st* key) const;
};
using PemKey = std::unique_ptr<evp_pkey_st, PemKeyDeleter>;

enum class PemKeyHalf {
  PublicOrPrivate,  // "BEGIN PUBLIC KEY" or an unencrypted private key
  Private,          // an unencrypted private key only
};

// The Ed25519 key in a PEM file of at most kMaxKeyFileBytes. The error names the file and says
// what to do: no such file, no key of the wanted half, a key of another algorithm, a key
// protected by a passphrase (refused without asking for one).
Expected<PemKey, std::string> ReadEd25519PemKey(const std::filesystem::path& file,
                                                PemKeyHalf wanted);

// The 32 raw bytes of an Ed25519 key's public half.
PublicKey RawPublicKey(const evp_pkey_st* key);

}  // namespace engine
