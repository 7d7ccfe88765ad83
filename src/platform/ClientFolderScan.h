#pragma once
// One pass over the folders of a run's files, before the check: it removes the temporaries an
// earlier run left there, and tells from each folder's own entries what stands at each file's
// place. Asking the disk about each file instead costs more than reading every folder: a check of
// a tree of tens of thousands of files would spend most of its time in those calls.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace platform {

// What a folder's entry says about a place, without following links.
enum class Seen : std::uint8_t {
  Unknown,    // a link, a special file, a folder that could not be read: ask the disk
  Missing,    // nothing of that name, or no such folder
  PlainFile,  // a regular file
  Folder,     // a folder
};

struct FolderScan {
  std::size_t removedTemporaries = 0;
  std::vector<Seen> seen;  // one for each target, in their order
};

// The folder of a native path text: "/" for a file at the root, "." for a bare name.
std::string_view FolderOfPathText(std::string_view path);

// Reads each folder of `targets` once (native path texts). Temporaries of the targets
// ("<name>.part-XXXXXX") that are plain files and not themselves targets are removed.
FolderScan ScanClientFolders(const std::vector<std::filesystem::path::string_type>& targets);

}  // namespace platform
