// The update list reader with its safety check against any bytes: no input exhausts memory or
// reads outside the text, and a list it accepts names only plain relative paths inside the
// client folder, with known digests and sizes, and none of the run's own marks.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/formats/DiskPath.h"
#include "engine/formats/UpdateListSafety.h"

namespace {

// Checked independently of the reader's own rule: the path, made into one below a folder,
// stays below it.
bool StaysInside(const std::u16string& listed) {
  const std::filesystem::path folder = "/client";
  const std::filesystem::path relative = engine::DiskPath(listed);
  if (relative.empty() || !relative.is_relative() || relative.has_root_name()) {
    return false;
  }
  for (const auto& part : relative) {
    if (part == ".." || part == "." || part.empty()) {
      return false;
    }
  }
  const auto joined = (folder / relative).lexically_normal();
  const auto inside = joined.lexically_relative(folder);
  return !inside.empty() && *inside.begin() != "..";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > engine::kMaxListBytes) {
    return -1;
  }
  // Over-long paths are reported to the caller as part of reading.
  std::vector<std::u16string> tooLong;
  const engine::ListResult read =
      engine::ReadUpdateList(std::string(reinterpret_cast<const char*>(data), size), &tooLong);
  if (!read) {
    if (read.Error().message.empty()) {
      std::abort();  // every refusal says why
    }
    return 0;
  }
  if (read->list.self && (!StaysInside(read->list.self->path) ||
                          (read->list.self->decodedSize && *read->list.self->decodedSize < 0))) {
    std::abort();
  }
  for (const engine::File& file : read->files) {
    if (!StaysInside(file.path) || !file.hashValid || file.size < 0 ||
        (file.decodedSize && *file.decodedSize < 0) || file.current || file.end || file.skipped ||
        file.seen != engine::SeenOnDisk::Unknown) {
      std::abort();
    }
  }
  return 0;
}
