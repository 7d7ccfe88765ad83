#include "bzip2/CodeLengths.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "bzip2/HuffmanTable.h"

namespace bzip2 {

void MakeCodeLengths(std::span<const std::uint32_t> frequencies, std::span<std::uint8_t> lengths,
                     int maxLength) {
  const std::size_t count = std::min<std::size_t>(frequencies.size(), kMaxAlphabetSize);
  if (count < 2) {
    std::fill(lengths.begin(), lengths.end(), std::uint8_t{1});
    return;
  }
  // Weights keep a zero frequency above zero and leave room for flattening.
  std::array<std::uint64_t, kMaxAlphabetSize> weight{};
  for (std::size_t i = 0; i < count; ++i) {
    weight[i] = std::max<std::uint64_t>(frequencies[i], 1) << 8;
  }
  std::array<std::uint16_t, kMaxAlphabetSize> byWeight{};
  // Nodes: leaves 0..count-1, then the merged ones in the order they are made.
  std::array<std::uint64_t, 2 * kMaxAlphabetSize> nodeWeight{};
  std::array<std::uint16_t, 2 * kMaxAlphabetSize> parent{};
  std::array<std::uint8_t, 2 * kMaxAlphabetSize> depth{};
  for (;;) {
    std::iota(byWeight.begin(), byWeight.begin() + static_cast<std::ptrdiff_t>(count), 0);
    std::sort(byWeight.begin(), byWeight.begin() + static_cast<std::ptrdiff_t>(count),
              [&](std::uint16_t a, std::uint16_t b) { return weight[a] < weight[b]; });
    for (std::size_t i = 0; i < count; ++i) {
      nodeWeight[i] = weight[i];
    }
    // Two queues: leaves by weight, and merged nodes, which are made in order of weight.
    std::size_t nextLeaf = 0;
    std::size_t nextMerged = count;
    std::size_t made = count;
    const auto takeLightest = [&]() -> std::size_t {
      if (nextLeaf < count &&
          (nextMerged == made || nodeWeight[byWeight[nextLeaf]] <= nodeWeight[nextMerged])) {
        return byWeight[nextLeaf++];
      }
      return nextMerged++;
    };
    for (std::size_t merges = 0; merges + 1 < count; ++merges) {
      const std::size_t a = takeLightest();
      const std::size_t b = takeLightest();
      // The depth part of a weight breaks ties towards shallower trees.
      const std::uint64_t depthPart = std::max(nodeWeight[a] & 0xFF, nodeWeight[b] & 0xFF) + 1;
      nodeWeight[made] =
          ((nodeWeight[a] & ~std::uint64_t{0xFF}) + (nodeWeight[b] & ~std::uint64_t{0xFF})) |
          depthPart;
      parent[a] = static_cast<std::uint16_t>(made);
      parent[b] = static_cast<std::uint16_t>(made);
      ++made;
    }
    const std::size_t root = made - 1;
    depth[root] = 0;
    int deepest = 0;
    for (std::size_t node = root; node-- > 0;) {
      depth[node] = static_cast<std::uint8_t>(depth[parent[node]] + 1);
      if (node < count) {
        deepest = std::max<int>(deepest, depth[node]);
      }
    }
    if (deepest <= maxLength) {
      for (std::size_t i = 0; i < count; ++i) {
        lengths[i] = depth[i];
      }
      return;
    }
    for (std::size_t i = 0; i < count; ++i) {
      weight[i] = ((weight[i] >> 8) / 2 + 1) << 8;
    }
  }
}

}  // namespace bzip2
