#pragma once
// What a publish refuses unless --force, because every player would be hurt at once: a client
// folder that is empty or not the one published there, an output folder that holds something
// else than a published tree, a list that drops its launcher, and signing that does not match
// the keys the published launcher trusts. Each refusal names what is there, what would happen
// and what to do.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "FilesXml.h"
#include "ListSigning.h"
#include "engine/formats/Expected.h"
#include "engine/formats/PublicKey.h"

namespace publish {

// The published tree a publish is about to replace, and the new list's names.
struct TreeChange {
  std::filesystem::path clientDir;  // canonical
  std::filesystem::path outDir;     // as good as canonical: the folder may not exist yet
  const PreviousListFile* previous = nullptr;
  std::vector<std::string> listed;  // the new list's paths ("\" between folders), self included
  std::optional<std::string> self;  // the new list's launcher
};

std::vector<std::string> TreeRefusals(const TreeChange& change);

// The launcher of the publish (--self) as players' launchers will become it.
struct SelfTrust {
  std::string name;            // its name in the client folder
  std::filesystem::path file;  // the file itself, for skinwright's command line
  engine::Expected<std::vector<engine::PublicKey>, std::string> trusted;  // its trusted keys
};

// Refusals when the list's signatures and the launcher's trusted keys do not fit: signed while
// the launcher trusts no key or none of the signing keys, unsigned while it trusts keys, or a
// launcher whose keys are damaged. Without a launcher in the list, nothing is refused.
std::vector<std::string> SigningRefusals(const std::optional<SelfTrust>& self,
                                         const SigningKeys& signing);

}  // namespace publish
