#pragma once
// Puts a new files.xml in place, with the signature file beside it that launchers which trust
// a key need: the signatures first, then the list, so that every list a player can fetch has
// lines that verify it.

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "FilesXml.h"
#include "engine/formats/SigningKey.h"

namespace publish {

struct ServedList {
  bool listChanged = false;            // files.xml was written; equal bytes are left alone
  std::size_t carriedSignatures = 0;   // lines kept for players holding the previous list
  bool removedSignatureFile = false;   // an unsigned list replaced a signed one
  std::optional<std::string> warning;  // a stale signature file that could not be removed
};

// Writes `list` as files.xml in `outDir` unless it holds those bytes already. With keys, writes
// files.xml.sig first (see SignatureFileLines), unless it holds the same bytes. Without keys, a
// signature file that does not verify the new list is removed once the list is in place. Throws
// platform::FileError; the previous files.xml then stays, and any signature file written
// still verifies it.
ServedList ServeList(const std::filesystem::path& outDir, const std::string& list,
                     const std::optional<PreviousList>& previous,
                     std::span<const engine::SigningKey> keys);

}  // namespace publish
