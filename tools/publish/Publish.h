#pragma once
// Turns a client folder into what the update server serves: one .bz2 per file, files.xml and
// download.php.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace publish {

struct PublishOptions {
  std::filesystem::path clientDir;
  std::filesystem::path outDir;
  std::optional<std::string> self;    // the launcher's file name in the client folder
  std::vector<std::string> critical;  // fnmatch patterns against "/"-separated names
  std::vector<std::string> once;
  std::optional<std::uint64_t> timestamp;
  unsigned threads = 0;  // 0: one per processor
  // PEM files of the Ed25519 keys that sign the list (files.xml.sig); none: the list is unsigned.
  std::vector<std::filesystem::path> signKeys;
  // The list expires this many days after the publish.
  std::optional<unsigned> expiresDays;
  // Publish even what would break every player (see Refusals.h); the summary names what was
  // overridden.
  bool force = false;
};

// The longest expiry --expires takes: a list is meant to be republished long before.
inline constexpr unsigned kMaxExpiresDays = 36500;

struct PublishSummary {
  std::size_t files = 0;  // self entry included
  std::size_t reused = 0;
  std::size_t removed = 0;
  std::uint64_t bytesIn = 0;
  std::uint64_t bytesOut = 0;
  std::uint64_t timestamp = 0;
  bool timestampChanged = false;
  std::optional<std::int64_t> expires;  // seconds since 1970
  bool listChanged = false;             // files.xml was written (not left as it was)
  std::size_t signatures = 0;           // lines of files.xml.sig for this list
  std::size_t carriedSignatures = 0;    // lines kept for players holding an earlier list
  // An unsigned publish removed the signature file an earlier signed publish left.
  bool removedSignatureFile = false;
  // Likely mistakes that did not stop the publish: patterns that match nothing, a launcher
  // whose settings players could not use.
  std::vector<std::string> warnings;
  // The refusals that `force` overrode.
  std::vector<std::string> overridden;
};

struct PublishProgress {
  std::size_t filesDone = 0;
  std::size_t filesTotal = 0;
  std::uint64_t bytesDone = 0;
  std::uint64_t bytesTotal = 0;
};

// Throws PublishRefusal, before anything in the output folder changed, for what would break
// every player (unless options.force), and PublishError for any other failure; the previous
// files.xml then stays in place. `onProgress`, when given,
// is called from a monitoring thread a few times per second.
PublishSummary Publish(const PublishOptions& options,
                       const std::function<void(const PublishProgress&)>& onProgress = {});

}  // namespace publish
