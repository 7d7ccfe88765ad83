#pragma once
// files.xml.sig as a publish writes it: the new list's signatures, then the lines that players
// who fetched the list just before this publish still need.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/formats/ListSignatures.h"
#include "engine/formats/SigningKey.h"

namespace publish {

// The signing keys of a publish, each with the file it came from.
struct SigningKeys {
  std::vector<engine::SigningKey> keys;
  std::vector<std::filesystem::path> files;  // files[i] holds keys[i]
  // Key files that others than their owner may read, as ssh warns of them.
  std::vector<std::string> warnings;
};

// The signing keys of a publish, read before anything is compressed so that a wrong key file
// stops it at once. A key given twice signs once. Throws PublishError naming the file.
SigningKeys ReadSigningKeys(const std::vector<std::filesystem::path>& files);

// A warning when the private key file's group or others have any access to it; nothing when
// only its owner has (or its mode cannot be read: reading the key then fails anyway).
std::optional<std::string> OpenKeyFileWarning(const std::filesystem::path& file);

// The lines of a previous signature file whose signature fits `list`.
std::vector<engine::SignatureLine> LinesThatVerify(std::span<const std::uint8_t> list,
                                                   std::span<const engine::SignatureLine> lines);

// What the signature file beside files.xml held before this publish, and the list it was for.
struct PreviousSignatures {
  std::span<const std::uint8_t> list;  // the previous files.xml as served
  std::vector<engine::SignatureLine> lines;
};

// The lines of the signature file for `list`: one per key, in the order given, followed by the
// lines a player holding the previous list needs. When the list changed, those are the previous
// lines that verify the previous list. When it did not, the previous file's own lines for it
// are replaced by the new ones and the lines it carried for the list before stay, so that a
// republish with the same keys writes the same bytes. No line appears twice.
std::vector<engine::SignatureLine> SignatureFileLines(std::span<const std::uint8_t> list,
                                                      std::span<const engine::SigningKey> keys,
                                                      const PreviousSignatures& previous);

std::string FormatSignatureFile(std::span<const engine::SignatureLine> lines);

// The lines of the signature file at `file`; none when there is no such file or it cannot be
// read as one.
std::vector<engine::SignatureLine> ReadSignatureFile(const std::filesystem::path& file);

}  // namespace publish
