// The signature file reader and the verification against any bytes: nothing is read outside
// them, every line read is one the file holds exactly as the writer writes it, and a line with
// a trusted key is always checked.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "engine/formats/ListSignatures.h"
#include "engine/formats/ListVerification.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > engine::kMaxSignatureFileBytes) {
    return -1;
  }
  const std::span<const std::uint8_t> bytes(data, size);
  const auto lines = engine::ReadListSignatures(bytes);
  if (!lines) {
    std::abort();  // the cap is the only reason to refuse a file
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& line : lines.Value()) {
    std::string written = engine::FormatSignatureLine(line);
    written.pop_back();  // the LF: the last line may lack it
    if (text.find(written) == std::string_view::npos) {
      std::abort();
    }
  }
  // The file's own bytes stand in for the list: a signature by a trusted key is checked (and
  // fails), a file without one has nothing to check.
  engine::PublicKey trusted{};
  if (!lines->empty()) {
    trusted = lines->front().key;
  }
  const auto outcome = engine::VerifyListSignatures(bytes, lines.Value(), std::span(&trusted, 1));
  const auto expected = lines->empty() ? engine::SignatureRefusal::NoTrustedKey
                                       : engine::SignatureRefusal::NotVerified;
  if (outcome || outcome.Error() != expected) {
    std::abort();
  }
  return 0;
}
