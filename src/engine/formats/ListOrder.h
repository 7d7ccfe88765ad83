#pragma once
// The orders the run puts its list in, and how it cuts batches.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/formats/UpdateList.h"

namespace engine {

// Files above this size (compressed) are fetched by a request of their own, first.
inline constexpr std::int64_t kLargeFileSize = 10485760;
// A batch carries files until their sizes (low 32 bits, summed as an unsigned 32-bit value)
// exceed this; the file that crosses it closes the batch.
inline constexpr std::uint32_t kBatchBudget = 20971520;
// What the server takes in one batch request. download.php refuses more names than its
// MAX_NAMES (the build reads the value from the script, so both always agree), and web servers
// refuse larger request bodies (nginx's default client_max_body_size is 1 MiB; PHP's
// post_max_size is larger). A file that would pass either limit starts the next batch.
inline constexpr std::size_t kMaxBatchNames = LAUNCHER_BATCH_MAX_NAMES;
inline constexpr std::size_t kMaxBatchBodyBytes = 1u << 20;

// Moves the entries matching `first` to the front, keeping their relative order; the others
// end in the order the swaps leave them (N1, N2, C1 becomes C1, N2, N1).
template <typename Predicate>
void MoveToFront(std::vector<File>& files, Predicate first) {
  std::size_t k = 0;
  while (k < files.size() && first(files[k])) {
    ++k;
  }
  for (std::size_t i = k + 1; i < files.size(); ++i) {
    if (first(files[i])) {
      std::swap(files[i], files[k]);
      ++k;
    }
  }
}

inline void MoveCriticalFirst(std::vector<File>& files) {
  MoveToFront(files, [](const File& f) { return f.critical; });
}

inline void OrderLargeFirst(std::vector<File>& files) {
  MoveToFront(files, [](const File& f) { return !f.end && f.size > kLargeFileSize; });
}

// The batch that starts at `start` in a list closed by the end sentinel: returns the index just
// past its last entry. Skipped entries are left out of it; a batch that starts at an entry that
// is not skipped holds at least that entry.
std::size_t BatchEnd(const std::vector<File>& files, std::size_t start);

// The first entry from `from` on that is still to be fetched (neither skipped nor current), or
// the end sentinel.
std::size_t NextToFetch(const std::vector<File>& files, std::size_t from);

}  // namespace engine
