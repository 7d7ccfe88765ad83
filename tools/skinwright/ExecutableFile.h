#pragma once
// A launcher executable opened for reading or rewriting its resource bundle. The image itself
// is never changed: saving cuts the file at the image's end and appends exactly one bundle, so
// bundles never stack, even after a damaged one.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/ResourceBundle.h"

namespace skinwright {

class ExecutableFile {
 public:
  // Throws ToolError when the file cannot be read or is not an ELF or PE executable.
  static ExecutableFile Open(const std::filesystem::path& file);

  platform::ResourceBundle& Resources() { return resources_; }
  const platform::ResourceBundle& Resources() const { return resources_; }
  const std::filesystem::path& Path() const { return path_; }

  // Replaces the file atomically with the image and the current bundle, keeping its
  // permission bits. Throws ToolError on failure; the file is then unchanged.
  void Save() const;

 private:
  std::filesystem::path path_;
  std::vector<std::uint8_t> image_;
  platform::ResourceBundle resources_;
};

}  // namespace skinwright
