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
  enum class BundleState { Intact, Missing, Damaged };

  // Throws ToolError when the file cannot be read or is not an ELF or PE executable.
  static ExecutableFile Open(const std::filesystem::path& file);

  // As Open, and refuses, unless `force`, an executable without an intact resource bundle: every
  // launcher carries one from its build, so a file without one is most likely not a launcher.
  static ExecutableFile OpenForWriting(const std::filesystem::path& file, bool force);

  platform::ResourceBundle& Resources() { return resources_; }
  const platform::ResourceBundle& Resources() const { return resources_; }
  const std::filesystem::path& Path() const { return path_; }
  BundleState Bundle() const { return bundleState_; }

  // Replaces the file atomically with the image and the current bundle, keeping its
  // permission bits. Throws ToolError on failure; the file is then unchanged.
  void Save() const;

 private:
  std::filesystem::path path_;
  std::vector<std::uint8_t> image_;
  platform::ResourceBundle resources_;
  BundleState bundleState_ = BundleState::Missing;
};

}  // namespace skinwright
