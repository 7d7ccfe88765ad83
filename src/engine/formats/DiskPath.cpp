#include "engine/formats/DiskPath.h"

#include "engine/formats/Text.h"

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

namespace engine {

std::filesystem::path ClientPath(const std::filesystem::path& clientFolder,
                                 const std::u16string& listedPath) {
  return clientFolder / DiskPath(listedPath);
}

}  // namespace engine

namespace engine {

std::u16string DisplayPath(const std::u16string& listedPath) {
  std::u16string shown = listedPath;
#ifndef _WIN32
  for (char16_t& c : shown) {
    if (c == u'\\') {
      c = u'/';
    }
  }
#endif
  return shown;
}

}  // namespace engine
