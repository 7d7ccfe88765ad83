#pragma once
// Whether a trusted key signed the exact bytes of an update list: Ed25519 through OpenSSL's EVP
// interface.

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/formats/Expected.h"
#include "engine/formats/ListSignatures.h"
#include "engine/formats/PublicKey.h"

namespace engine {

// Why no signature vouches for a list.
enum class SignatureRefusal {
  NoTrustedKey,  // no line carries a trusted key (none at all, or only others' keys)
  NotVerified,   // lines with a trusted key exist, but none of their signatures fits the bytes
};

// The most lines with a trusted key that are checked. Each check reads the whole list, so a
// hostile signature file of repeated trusted keys cannot make a list of 64 MB cost minutes; a
// publisher writes a few such lines (the new list's, then the previous list's).
inline constexpr std::size_t kMaxSignatureChecks = 16;

// The trusted key whose line verifies `list`, trying the lines in file order; or why none did.
Expected<PublicKey, SignatureRefusal> VerifyListSignatures(std::span<const std::uint8_t> list,
                                                           std::span<const SignatureLine> lines,
                                                           std::span<const PublicKey> trusted);

// A short English reason, for logs and the details of a message box.
std::string_view DescribeSignatureRefusal(SignatureRefusal refusal);

}  // namespace engine
