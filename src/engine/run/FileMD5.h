#pragma once
#include <filesystem>
#include <stop_token>
#include <string>

#include "engine/formats/Md5.h"
#include "engine/formats/Sha256.h"
#include "engine/run/RunBoxes.h"

namespace engine {

// The MD5 digest of a local file, read in 65,536-byte chunks. When the file cannot be opened it
// tells the player through the run's `boxes` (a file error of `shownPath`) and returns false. A
// read error part-way ends the digest there, as the end of the file would. A stop request is looked
// at between reads, so that even a file of gigabytes never holds up a stop; a stopped digest
// returns false.
bool FileMD5(const std::filesystem::path& file, const std::u16string& shownPath, Md5Digest& digest,
             RunBoxes& boxes, std::stop_token stop = {});

// The same for the SHA-256 digest, which a launcher that checks signatures uses alone.
bool FileSha256(const std::filesystem::path& file, const std::u16string& shownPath,
                Sha256Digest& digest, RunBoxes& boxes, std::stop_token stop = {});

}  // namespace engine
