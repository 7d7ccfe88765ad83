#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// A fresh folder below the system's temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& file, const std::string& contents);
std::string ReadFile(const std::filesystem::path& file);

// Bytes that do not compress, the same for the same seed.
std::string RandomBytes(std::size_t size, unsigned seed);

}  // namespace testing_support
