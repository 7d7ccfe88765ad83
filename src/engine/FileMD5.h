#pragma once
#include <string>

#include "engine/Md5.h"

namespace engine {

// The MD5 digest of a local file, read in 65,536-byte chunks. When the file cannot be opened it
// shows a box (text: the path, caption: the decimal error code) and returns false. A read error
// part-way ends the digest there, as the end of the file would.
bool FileMD5(const std::u16string& path, Md5Digest& digest);

}  // namespace engine
