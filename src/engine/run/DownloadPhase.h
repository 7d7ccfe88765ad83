#pragma once
// The download phase: large files by a request each, then the rest in batches to download.php
// cut by the batch budget and the server's limits. A file the server does not have, or one that
// cannot be put in place, fails the phase only once every other file was fetched.

#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/formats/UpdateList.h"
#include "engine/run/RunReport.h"
#include "engine/run/StreamTransfers.h"
#include "engine/run/StreamWriter.h"

namespace engine {

struct DownloadRequest {
  std::string baseUrl;         // UTF-8, ending with "/"
  std::u16string gamePath;     // the game's program: its folder is made, whatever the list holds
  std::int64_t totalSize = 0;  // the compressed bytes of every file to fetch
  StreamWriter::Options writer;
};

// Fetches the entries left in `files` (closed by the end sentinel, or empty when nothing is to
// fetch). True when every one is in place: "You may start the game" (or "All files are up to
// date" when nothing was to fetch) is the status then.
bool DownloadFiles(std::vector<File>& files, const DownloadRequest& request,
                   StreamTransfers& transfers, RunReport& report, std::stop_token stop);

}  // namespace engine
