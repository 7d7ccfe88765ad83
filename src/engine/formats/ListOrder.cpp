#include "engine/formats/ListOrder.h"

#include "engine/formats/Requests.h"
#include "engine/formats/Text.h"

namespace engine {

std::size_t BatchEnd(const std::vector<File>& files, std::size_t start) {
  const std::size_t last = files.size() - 2;  // the entry before the sentinel
  constexpr std::size_t kSeparator = 3;       // ";" percent-encoded
  std::uint32_t sum = 0;
  std::size_t body = std::string_view("files=").size();
  std::size_t names = 0;
  for (std::size_t i = start; i <= last; ++i) {
    if (files[i].skipped) {
      continue;  // not asked for again
    }
    // The full conversion: the request may carry less of an over-long path, never more.
    const std::size_t name = PercentEncodedLength(Utf16ToUtf8(files[i].path) + ".bz2");
    body += name + (names > 0 ? kSeparator : 0);
    if (names > 0 && (names >= kMaxBatchNames || body > kMaxBatchBodyBytes)) {
      return i;
    }
    ++names;
    sum += static_cast<std::uint32_t>(static_cast<std::uint64_t>(files[i].size));
    if (sum > kBatchBudget) {
      return i + 1;
    }
  }
  return last + 1;
}

std::size_t NextToFetch(const std::vector<File>& files, std::size_t from) {
  while (from < files.size() && !files[from].end && (files[from].skipped || files[from].current)) {
    ++from;
  }
  return from;
}

}  // namespace engine
