/*
 * Turns the list's backslash-separated UTF-16 paths into the form the running system uses, for the
 * disk or for display. On Windows the backslashes stay; elsewhere each one becomes '/'. ClientPath
 * and ClientPathText both build on DiskPath and have to give the same path, so a change to one
 * needs its match in the other.
 */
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

std::filesystem::path::string_type ClientPathText(const std::filesystem::path& clientFolder,
                                                  const std::u16string& listedPath) {
#ifdef _WIN32
  return ClientPath(clientFolder, listedPath).native();
#else
  // What operator/ gives, on a system whose only separator is '/'.
  std::string disk = DiskPath(listedPath);
  const std::string& folder = clientFolder.native();
  // As with operator/, an absolute listed path replaces the folder, and an empty folder adds no
  // leading '/'.
  if (folder.empty() || disk.starts_with('/')) {
    return disk;
  }
  std::string text;
  text.reserve(folder.size() + 1 + disk.size());
  text += folder;
  // "/game" and "/game/" both give "/game/data/x" for "data\x".
  if (!folder.ends_with('/')) {
    text += '/';
  }
  text += disk;
  return text;
#endif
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
