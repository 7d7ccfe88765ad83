// The resource bundle reader against any bytes at the end of a file: it never reads outside
// them, every entry it yields lies inside the bundle, the file reader agrees with the memory
// reader, and a parsed bundle written out again reads back the same.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/ByteIO.h"
#include "platform/ResourceBundle.h"

namespace {

// The launcher's own bundle (texts, font, default skin) is about 1.5 MB; larger inputs add nothing
// the format can express and only make each run slower.
constexpr std::size_t kMaxBundleBytes = 4 << 20;

using platform::ResourceBundle;

void Require(bool holds) {
  if (!holds) {
    std::abort();
  }
}

bool SameEntries(const ResourceBundle& a, const ResourceBundle& b) {
  const auto& x = a.Entries();
  const auto& y = b.Entries();
  return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const auto& p, const auto& q) {
    return p.key.type == q.key.type && p.key.name == q.key.name && p.key.Matches(q.key) &&
           p.data == q.data;
  });
}

// An in-memory file, so that ReadFromFile reads the same bytes through a path.
struct MemoryFile {
  int fd = memfd_create("bundle", 0);
  std::string path = "/proc/self/fd/" + std::to_string(fd);

  void Write(std::span<const std::uint8_t> bytes) const {
    Require(fd >= 0 && ftruncate(fd, 0) == 0);
    Require(pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxBundleBytes) {
    return -1;  // not added to the corpus
  }
  const std::span<const std::uint8_t> bytes(data, size);
  std::uint64_t bundleSize = 0;
  const auto bundle = ResourceBundle::ParseAtEnd(bytes, &bundleSize);

  static const MemoryFile file;
  file.Write(bytes);
  const ResourceBundle fromFile = ResourceBundle::ReadFromFile(file.path);
  if (!bundle) {
    Require(fromFile.Empty());
    return 0;
  }
  Require(SameEntries(fromFile, *bundle));

  // Every entry's bytes are a range of the bundle's data area, before its index and trailer.
  Require(bundleSize >= ResourceBundle::kTrailerSize && bundleSize <= size);
  const auto indexSize = platform::ReadLE<std::uint64_t>(bytes, size - 24);
  Require(indexSize && *indexSize <= bundleSize - ResourceBundle::kTrailerSize);
  const auto area =
      bytes.subspan(size - bundleSize, bundleSize - ResourceBundle::kTrailerSize - *indexSize);
  for (const auto& entry : bundle->Entries()) {
    Require(entry.data.size() <= area.size());
    Require(entry.data.empty() || std::search(area.begin(), area.end(), entry.data.begin(),
                                              entry.data.end()) != area.end());
    Require(bundle->Find(entry.key).has_value());
  }

  // Written out again, the bundle reads back entry for entry.
  const auto serialized = bundle->Serialize();
  const auto reread = ResourceBundle::ParseAtEnd(serialized);
  Require(reread && SameEntries(*reread, *bundle));
  return 0;
}
