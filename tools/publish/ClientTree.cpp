/*
 * Turns a client folder into a sorted list of files to publish, or into one error that names what
 * stands in the way. ScanClient resolves the folder, walks it and puts each entry through a chain
 * of checks: lock file, link, file type, name, size. An entry that fails one becomes a line in a
 * list of refusals and the walk goes on; at the end a single refusal is enough to throw instead of
 * returning files.
 */
#include "ClientTree.h"

#include <algorithm>

#include "PublishError.h"
#include "engine/formats/Text.h"
#include "platform/FolderLock.h"

namespace publish {
namespace fs = std::filesystem;

namespace {

// Longest name the launcher reads without cutting it (its text cap, in UTF-8 bytes).
constexpr std::size_t kMaxNameBytes = engine::kMaxTextUnits;

// Compares the paths as text, component by component, so both must already be canonical. With
// parent /c, the child /c/a gives "a" and is inside, while /cd/a gives "../cd/a" and is not.
bool Inside(const fs::path& child, const fs::path& parent) {
  const auto relative = child.lexically_relative(parent);
  return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

std::optional<std::string> UnpublishableNameReason(const std::string& relative) {
  if (!engine::IsValidUtf8(relative)) {
    return "the name is not valid UTF-8";
  }
  if (relative.size() > kMaxNameBytes) {
    return "the name is longer than " + std::to_string(kMaxNameBytes) + " bytes";
  }
  // The bytes are taken as unsigned because the parts of a multi-byte UTF-8 character are 0x80 and
  // above; as signed values they would be negative and fail the control character test.
  for (unsigned char c : relative) {
    if (c == ';') {
      return "the name holds \";\", which separates names in batch requests";
    }
    if (c == '\\') {
      return "the name holds \"\\\", which the update list uses between folders";
    }
    if (c == ':') {
      return "the name holds \":\", which Windows reads as a drive or stream";
    }
    if (c < 0x20 || c == 0x7F) {
      return "the name holds a control character";
    }
  }
  return std::nullopt;
}

std::string ListedPath(const std::string& relative) {
  std::string listed = relative;
  std::replace(listed.begin(), listed.end(), '/', '\\');
  return listed;
}

std::vector<ClientFile> ScanClient(const fs::path& clientDir) {
  std::error_code error;
  const fs::path root = fs::canonical(clientDir, error);
  if (error || !fs::is_directory(root)) {
    throw PublishError("client folder " + clientDir.string() +
                       " does not exist or is not a folder");
  }
  std::vector<ClientFile> files;
  // Every file that cannot be published, so that one run names them all.
  std::vector<std::string> refused;
  fs::recursive_directory_iterator it(root, fs::directory_options::none, error);
  if (error) {
    throw PublishError("cannot read folder " + root.string() + ": " + error.message());
  }
  for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error) {
      throw PublishError("cannot read below " + root.string() + ": " + error.message());
    }
    const fs::directory_entry& entry = *it;
    const std::string relative = entry.path().lexically_relative(root).generic_string();
    if (relative == platform::FolderLock::kFileName) {
      continue;  // a launcher run in the client folder left its lock: no part of the game
    }
    // Looks at the link itself, not at its target. The walk does not descend into linked folders,
    // so a link to one is refused below; otherwise its files would be left out unnoticed.
    fs::file_status status = entry.symlink_status();
    if (fs::is_symlink(status)) {
      const fs::path target = fs::canonical(entry.path(), error);
      if (error) {
        refused.push_back("link " + entry.path().string() + " points to nothing");
        error.clear();
        continue;
      }
      if (!Inside(target, root)) {
        refused.push_back("link " + entry.path().string() + " points outside the client folder (" +
                          target.string() + "); replace it with the file itself");
        continue;
      }
      status = fs::status(target);
      if (!fs::is_regular_file(status)) {
        refused.push_back("link " + entry.path().string() +
                          " does not point to a file; only files are published");
        continue;
      }
    } else if (fs::is_directory(status)) {
      continue;
    } else if (!fs::is_regular_file(status)) {
      refused.push_back(entry.path().string() + " is not a regular file");
      continue;
    }
    if (auto reason = UnpublishableNameReason(relative)) {
      refused.push_back("cannot publish " + entry.path().string() + ": " + *reason);
      continue;
    }
    // Follows a link, so this is the size of the file it points to, while the entry keeps the
    // link's own name.
    const auto size = fs::file_size(entry.path(), error);
    if (error) {
      refused.push_back("cannot read " + entry.path().string() + ": " + error.message());
      error.clear();
      continue;
    }
    files.push_back(ClientFile{relative, entry.path(), size});
  }
  if (refused.size() == 1) {
    throw PublishError(refused.front());
  }
  if (!refused.empty()) {
    std::string message =
        std::to_string(refused.size()) + " files of " + root.string() + " cannot be published:";
    for (const auto& line : refused) {
      message += "\n  " + line;
    }
    throw PublishError(message);
  }
  // Sorts by the listed form because the separator changes the order: "data/x" comes before
  // "dataZ" as "/" (0x2F) is below "Z" (0x5A), but "data\x" comes after it as "\" is 0x5C.
  std::sort(files.begin(), files.end(), [](const ClientFile& a, const ClientFile& b) {
    return ListedPath(a.relative) < ListedPath(b.relative);
  });
  return files;
}

}  // namespace publish
