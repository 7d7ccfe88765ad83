#pragma once
// files.xml.sig: the signatures of the update list, served beside it. Text, one signature per
// line, LF line ends (a CR before the LF is ignored):
//   ed25519 <public key, 64 lowercase hex digits> <signature, 128 lowercase hex digits>
// Each signature covers the exact bytes of files.xml as served. Blank lines, lines of other
// algorithms and malformed lines are skipped, never fatal by themselves, so that a file can
// carry signatures a launcher does not understand.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/formats/Expected.h"
#include "engine/formats/PublicKey.h"

namespace engine {

struct SignatureLine {
  PublicKey key{};
  Signature signature{};
  bool operator==(const SignatureLine&) const = default;
};

// The largest signature file read: some 320 lines, far more than any publisher writes.
inline constexpr std::size_t kMaxSignatureFileBytes = 64 * 1024;

// The Ed25519 lines of a signature file, in file order. The only error is a file larger than
// kMaxSignatureFileBytes. The last line may lack its LF.
Expected<std::vector<SignatureLine>, std::string> ReadListSignatures(
    std::span<const std::uint8_t> text);

// One line of a signature file, LF included.
std::string FormatSignatureLine(const SignatureLine& line);

}  // namespace engine
