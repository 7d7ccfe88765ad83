#pragma once
#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/formats/Md5.h"
#include "engine/formats/Sha256.h"
#include "engine/run/RunBoxes.h"

namespace engine {

// Digests of local files, read in 65,536-byte chunks. When a file cannot be opened it tells the
// player through the run's `boxes` (a file error of `shownPath`) and returns false. A read error
// part-way ends the digest there, as the end of the file would. A stop request is looked at
// between reads, so that even a file of gigabytes never holds up a stop; a stopped digest returns
// false.
//
// One hasher keeps its buffer and its digests from one file to the next: in a check of tens of
// thousands of small files, setting them up again would cost more than the hashing.
class FileHasher {
 public:
  using PathText = std::filesystem::path::string_type;

  bool Md5Of(const PathText& file, const std::u16string& shownPath, Md5Digest& digest,
             RunBoxes& boxes, const std::stop_token& stop = {});
  // The SHA-256 digest, which a launcher that checks signatures uses alone.
  bool Sha256Of(const PathText& file, const std::u16string& shownPath, Sha256Digest& digest,
                RunBoxes& boxes, const std::stop_token& stop = {});

 private:
  template <typename Hash>
  bool Read(const PathText& file, const std::u16string& shownPath, Hash& hash, RunBoxes& boxes,
            const std::stop_token& stop);

  std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(65536);
  Md5 md5_;
  Sha256 sha256_;
};

// One file's digests, for a caller that hashes only that file.
bool FileMD5(const std::filesystem::path& file, const std::u16string& shownPath, Md5Digest& digest,
             RunBoxes& boxes, std::stop_token stop = {});
bool FileSha256(const std::filesystem::path& file, const std::u16string& shownPath,
                Sha256Digest& digest, RunBoxes& boxes, std::stop_token stop = {});

}  // namespace engine
