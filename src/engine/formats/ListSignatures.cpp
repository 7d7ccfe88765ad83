/*
 * Reads and writes the text form of signature lines. The reader cuts the text at each LF, drops
 * one CR and hands the rest to a strict parser that gives a complete line or nothing, so the
 * result holds well-formed lines only. Signatures are decoded here, not checked against a list.
 */
#include "engine/formats/ListSignatures.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "engine/formats/LowercaseHex.h"

namespace engine {
namespace {

constexpr std::string_view kAlgorithm = "ed25519";

// "ed25519 <key> <signature>", single spaces, nothing before or after.
std::optional<SignatureLine> ParseLine(std::string_view line) {
  // With 64 key digits and 128 signature digits, the key starts at 8, the signature at 73, and the
  // line is 201 characters long.
  constexpr std::size_t kKeyStart = kAlgorithm.size() + 1;
  constexpr std::size_t kKeyDigits = 2 * std::tuple_size_v<PublicKey>;
  constexpr std::size_t kSignatureStart = kKeyStart + kKeyDigits + 1;
  constexpr std::size_t kSignatureDigits = 2 * std::tuple_size_v<Signature>;
  SignatureLine parsed;
  // The length test has to come first: the indexing and substr calls after it rely on it.
  if (line.size() != kSignatureStart + kSignatureDigits ||
      line.substr(0, kAlgorithm.size()) != kAlgorithm || line[kKeyStart - 1] != ' ' ||
      line[kSignatureStart - 1] != ' ' ||
      !ParseLowercaseHex(line.substr(kKeyStart, kKeyDigits), parsed.key) ||
      !ParseLowercaseHex(line.substr(kSignatureStart), parsed.signature)) {
    return std::nullopt;
  }
  return parsed;
}

}  // namespace

Expected<std::vector<SignatureLine>, std::string> ReadListSignatures(
    std::span<const std::uint8_t> text) {
  if (text.size() > kMaxSignatureFileBytes) {
    return MakeUnexpected("the signature file is " + std::to_string(text.size()) +
                          " bytes long; it may be at most " +
                          std::to_string(kMaxSignatureFileBytes));
  }
  const std::string_view all(reinterpret_cast<const char*>(text.data()), text.size());
  std::vector<SignatureLine> lines;
  std::size_t start = 0;
  while (start < all.size()) {
    // Without a final LF, find returns npos and min turns that into the end of the text; start
    // then passes the end and the loop stops.
    const std::size_t end = std::min(all.find('\n', start), all.size());
    std::string_view line = all.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    if (auto parsed = ParseLine(line)) {
      lines.push_back(*parsed);
    }
    start = end + 1;
  }
  return lines;
}

std::string FormatSignatureLine(const SignatureLine& line) {
  return std::string(kAlgorithm) + " " + LowercaseHex(line.key) + " " +
         LowercaseHex(line.signature) + "\n";
}

}  // namespace engine
