#pragma once
// Self-replacement: when the update list names a launcher with another digest, the run fetches
// it beside the running one and puts it in place. On Windows a small script does the swap after
// the launcher has ended; here the verified file is renamed over the running one and started in
// this process's place, with the same arguments.

#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>

#include "engine/formats/UpdateList.h"
#include "engine/run/RunReport.h"
#include "engine/run/StreamTransfers.h"
#include "engine/run/StreamWriter.h"

namespace engine {

enum class SelfOutcome { Current, DownloadFailed, Replaced };

struct SelfReplacement {
  std::filesystem::path executable;  // the running launcher
  // Starts the new launcher in this one's place; false when that failed.
  std::function<bool(const std::filesystem::path&)> restart;
  // This launcher was started by its own replacement: it never replaces itself again.
  bool startedBySelfReplacement = false;
  bool sha256Only = false;  // a launcher that checks signatures goes by the SHA-256 alone
  std::string baseUrl;      // UTF-8, ending with "/"
  StreamWriter::Options writer;
};

SelfOutcome ReplaceSelf(const SelfEntry& self, const SelfReplacement& how,
                        StreamTransfers& transfers, RunReport& report, std::stop_token stop);

}  // namespace engine
