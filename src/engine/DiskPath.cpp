/*
 * Converts a listed path to UTF-8; outside Windows, a\b.txt becomes a/b.txt.
 */
#include "engine/DiskPath.h"

#include "engine/Text.h"

namespace engine {

std::string DiskPath(const std::u16string& listedPath) {
  std::string path = Utf16ToUtf8(listedPath);
#ifndef _WIN32
  for (char& c : path) {
    if (c == '\\') {
      c = '/';
    }
  }
#endif
  return path;
}

}  // namespace engine
