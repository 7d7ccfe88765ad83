/*
 * Finds where a batch ends: one past the entry that takes the size sum over the budget, else at
 * the sentinel.
 */
#include "engine/ListOrder.h"

namespace engine {

std::size_t BatchEnd(const std::vector<File>& files, std::size_t start) {
  const std::size_t last = files.size() - 2;  // the entry before the sentinel
  std::uint32_t sum = 0;
  for (std::size_t i = start; i < last; ++i) {
    sum += static_cast<std::uint32_t>(static_cast<std::uint64_t>(files[i].size));
    if (sum > kBatchBudget) {
      return i + 1;
    }
  }
  return last + 1;
}

}  // namespace engine
