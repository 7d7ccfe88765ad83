/*
 * Gives tests a folder of their own that goes away with its object, and helpers that write, read
 * and invent file contents byte for byte. The file helpers throw when a file cannot be opened, so
 * a test stops there instead of going on with missing data.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace testing_support {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "launcher-test-XXXXXX").string();
  // mkdtemp replaces the six X in place, so pattern holds the real name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed for " + pattern);
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  // A destructor must not throw, so errors are dropped. The owner's rights are put back first,
  // since a folder without write permission could not be emptied; this covers the top folder only.
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::filesystem::path& file, const std::string& contents) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  if (!out) {
    throw std::runtime_error("cannot write " + file.string());
  }
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + file.string());
  }
  std::ostringstream out;
  // An empty file inserts nothing and sets out's fail bit, yet str() still returns an empty
  // string.
  out << in.rdbuf();
  return out.str();
}

std::string RandomBytes(std::size_t size, unsigned seed) {
  // The standard fixes this generator's sequence, so the same seed and size give the same bytes
  // everywhere; each byte is the low 8 bits of one output.
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    c = static_cast<char>(generator());
  }
  return bytes;
}

}  // namespace testing_support
