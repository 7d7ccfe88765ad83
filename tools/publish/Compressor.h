#pragma once
// Reads a client file once, hashing it and (when asked) compressing it at bzip2 level 9 into a
// temporary sibling of its target, which is renamed into place when complete.

#include <atomic>
#include <cstdint>
#include <filesystem>

#include "engine/Md5.h"

namespace publish {

struct CompressResult {
  engine::Md5Digest contentHash{};
  std::uint64_t bytesIn = 0;
  std::uint64_t bytesOut = 0;
};

// Adds every byte read to `progress`. Throws PublishError naming the file on failure; the target
// is then untouched.
CompressResult CompressFile(const std::filesystem::path& source,
                            const std::filesystem::path& target,
                            std::atomic<std::uint64_t>& progress);

engine::Md5Digest HashFile(const std::filesystem::path& source,
                           std::atomic<std::uint64_t>& progress);

// The suffix of temporary files, so that leftovers of an interrupted publish can be recognised.
inline constexpr const char* kTemporarySuffix = ".publish-tmp";

}  // namespace publish
