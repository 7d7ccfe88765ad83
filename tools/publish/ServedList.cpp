#include "ServedList.h"

#include <algorithm>

#include "ListSigning.h"
#include "platform/Files.h"

namespace publish {
namespace fs = std::filesystem;

namespace {

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Leaves a file that holds the bytes already as it is, so that its time stays too.
void WriteUnlessEqual(const fs::path& file, std::span<const std::uint8_t> bytes) {
  std::error_code error;
  if (fs::is_regular_file(file, error) &&
      std::ranges::equal(platform::ReadWholeFile(file), bytes)) {
    return;
  }
  platform::ReplaceFileAtomically(file, bytes);
}

}  // namespace

ServedList ServeList(const fs::path& outDir, const std::string& list,
                     const std::optional<PreviousList>& previous,
                     std::span<const engine::SigningKey> keys) {
  const fs::path listFile = outDir / "files.xml";
  const fs::path signatureFile = outDir / "files.xml.sig";
  const std::span<const std::uint8_t> previousList =
      previous ? std::span<const std::uint8_t>(previous->bytes) : std::span<const std::uint8_t>();
  const auto previousSignatures =
      previous ? ReadSignatureFile(signatureFile) : std::vector<engine::SignatureLine>{};
  ServedList served;
  served.listChanged = !std::ranges::equal(Bytes(list), previousList);
  if (!keys.empty()) {
    const auto lines =
        SignatureFileLines(Bytes(list), keys, PreviousSignatures{previousList, previousSignatures});
    served.carriedSignatures = lines.size() - keys.size();
    WriteUnlessEqual(signatureFile, Bytes(FormatSignatureFile(lines)));
  }
  if (served.listChanged) {
    platform::ReplaceFileAtomically(listFile, Bytes(list));
  }
  // An unsigned list keeps a signature file only while that still verifies it (the list did
  // not change). A stale one goes after the new list is in place, so that a publish that fails
  // leaves the previous list with its signatures.
  std::error_code error;
  if (keys.empty() && fs::exists(fs::symlink_status(signatureFile, error)) &&
      (served.listChanged || LinesThatVerify(Bytes(list), previousSignatures).empty())) {
    if (fs::remove(signatureFile, error) && !error) {
      served.removedSignatureFile = true;
    } else {
      served.warning = "cannot remove " + signatureFile.string() +
                       ", which signed an earlier list: " + error.message() + "; remove it by hand";
    }
  }
  return served;
}

}  // namespace publish
