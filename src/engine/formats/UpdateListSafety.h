#pragma once
// Decides, before anything is written, whether a parsed update list may be applied: every path
// must stay inside the client folder and every entry must carry a known digest.

#include <optional>
#include <string>
#include <vector>

#include "engine/formats/UpdateList.h"

namespace engine {

struct UnsafeEntry {
  std::u16string path;    // the offending entry's path, as listed
  std::u16string reason;  // what is wrong with it, for the report
};

// Why a listed relative path could leave the client folder or name something other than a
// plain file below it; nothing when it is safe. "\" and "/" both separate folders.
std::optional<std::u16string> UnsafePathReason(const std::u16string& path);

// The first entry (self entry first) that makes the list unsafe to apply; nothing when the list
// may be applied.
std::optional<UnsafeEntry> CheckUpdateList(const UpdateList& list, const std::vector<File>& files);

// Parses the body and checks the result: a list that can be applied as it stands, or why not.
// An unsafe entry is a malformed list whose message is "<path>: <reason>". Paths cut to the
// engine's cap go to `tooLong`, as ParseUpdateList says.
ListResult ReadUpdateList(std::string body, std::vector<std::u16string>* tooLong = nullptr);

}  // namespace engine
