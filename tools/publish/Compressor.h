#pragma once
// Reads a client file once, hashing it (MD5 and SHA-256) and (when asked) compressing it at bzip2
// level 9 into a temporary sibling of its target, which is renamed into place when complete. The
// file is cut into pieces of one block each, which the pool's threads compress side by side; their
// blocks are joined into one bzip2 stream, as the batch download format has one stream per file.

#include <atomic>
#include <cstdint>
#include <filesystem>

#include "CompressionPool.h"
#include "engine/formats/Md5.h"
#include "engine/formats/Sha256.h"

namespace publish {

// What a file's list entry says of its contents: their digests and length.
struct ContentDigests {
  engine::Md5Digest md5{};
  engine::Sha256Digest sha256{};
  std::uint64_t bytes = 0;  // as read for the digests, which may differ from the size seen before
};

struct CompressResult {
  ContentDigests content;
  std::uint64_t bytesIn = 0;
  std::uint64_t bytesOut = 0;
};

// The pool counts every byte compressed in its progress. Throws PublishError naming the file on
// failure; the target is then untouched.
CompressResult CompressFile(const std::filesystem::path& source,
                            const std::filesystem::path& target, CompressionPool& pool);

ContentDigests HashFile(const std::filesystem::path& source, std::atomic<std::uint64_t>& progress);

// The suffix of temporary files, so that leftovers of an interrupted publish can be recognised.
inline constexpr const char* kTemporarySuffix = ".publish-tmp";

}  // namespace publish
