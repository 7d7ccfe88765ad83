#pragma once
// The files of a client folder that a publish serves, with their names checked against what
// the update list and the requests can carry.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace publish {

struct ClientFile {
  std::string relative;          // "/"-separated, UTF-8
  std::filesystem::path source;  // the file to read
  std::uint64_t size = 0;
};

// Why a relative name ("/"-separated) cannot be published; nothing when it can.
std::optional<std::string> UnpublishableNameReason(const std::string& relative);

// Every regular file below `clientDir`, sorted by relative name. A link to a file inside the
// folder is published as that file. Any other link, a special file or a name the formats cannot
// carry throws PublishError naming every such file of the folder; an unreadable folder throws at
// once.
std::vector<ClientFile> ScanClient(const std::filesystem::path& clientDir);

// The name as the update list writes it: "/" turned into "\".
std::string ListedPath(const std::string& relative);

}  // namespace publish
