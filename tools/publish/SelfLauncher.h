#pragma once
// The launcher of a publish (--self): found at the top of the client folder, where players'
// launchers replace themselves, and read for the settings those launchers will run with.

#include <filesystem>
#include <string>
#include <vector>

#include "ClientTree.h"
#include "engine/formats/Expected.h"
#include "engine/formats/PublicKey.h"

namespace publish {

// The launcher's name at the top of `clientDir` (canonical) for the --self value as the operator
// wrote it ("launcher", "./launcher"). Throws PublishError saying what is wrong otherwise: a path
// instead of a name, a file in a subfolder, a folder, no such file, a file that is no program.
std::string ResolveSelf(const std::string& self, const std::filesystem::path& clientDir);

// What players would run into with this launcher: no settings, a base address launchers cannot
// use, a game path that names no file of the publish.
std::vector<std::string> SelfLauncherWarnings(const ClientFile& launcher,
                                              const std::vector<ClientFile>& files);

// The keys the launcher trusts to sign lists (skinwright trust add): none when it trusts none,
// an error when its keys are damaged, which makes it refuse every list.
engine::Expected<std::vector<engine::PublicKey>, std::string> SelfTrustedKeys(
    const ClientFile& launcher);

}  // namespace publish
