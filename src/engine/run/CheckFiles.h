#pragma once
// Local verification: the checker pool decides which listed files are current and leaves in the
// list only what must be fetched, closed by the end sentinel (an empty list when nothing is).

#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <vector>

#include "engine/formats/UpdateList.h"
#include "engine/run/RunReport.h"

namespace engine {

struct CheckRequest {
  std::filesystem::path clientFolder;
  bool fullCheck = false;   // every file's contents, not only the critical ones'
  bool sha256Only = false;  // a launcher that checks signatures compares SHA-256 digests
};

// Checks `files` (the list's entries) on one thread per core and keeps those to fetch. Returns
// the compressed bytes they will take; nothing when the run was asked to stop meanwhile (the
// list then says nothing).
std::optional<std::int64_t> CheckFiles(std::vector<File>& files, const CheckRequest& request,
                                       RunReport& report, std::stop_token stop);

}  // namespace engine
