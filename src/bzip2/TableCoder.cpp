#include "bzip2/TableCoder.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "bzip2/CodeLengths.h"

namespace bzip2 {
namespace {

// Refinements of the tables: on text rows the fourth still saves some 0.4%; random and base64
// data gain nothing from it.
constexpr int kRefinements = 4;

// A group's cost under each table, one lane per table (the last lanes unused).
using LaneCosts = std::uint16_t __attribute__((vector_size(16)));
constexpr std::uint16_t kUnusedLaneCost = 1000;  // a group of 50 stays below 65536

using Lengths = std::array<std::array<std::uint8_t, kMaxAlphabetSize>, kMaxTables>;
using Frequencies = TableCoder::Frequencies;

int TableCountFor(std::size_t symbolCount) {
  if (symbolCount < 200) {
    return 2;
  }
  if (symbolCount < 600) {
    return 3;
  }
  if (symbolCount < 1200) {
    return 4;
  }
  if (symbolCount < 2400) {
    return 5;
  }
  return 6;
}

// Each table starts cheap for one slice of the alphabet that holds about as many symbols as
// the others.
void StartingLengths(const MoveToFrontSymbols& symbols, int tables, Lengths& lengths) {
  const int alphabet = symbols.alphabetSize;
  std::size_t remaining = symbols.symbols.size();
  int first = 0;
  for (int table = 0; table < tables; ++table) {
    const std::size_t target = remaining / static_cast<std::size_t>(tables - table);
    int last = first;
    std::size_t taken = symbols.frequencies[static_cast<std::size_t>(first)];
    while (taken < target && last + 1 < alphabet) {
      ++last;
      taken += symbols.frequencies[static_cast<std::size_t>(last)];
    }
    for (int symbol = 0; symbol < alphabet; ++symbol) {
      lengths[static_cast<std::size_t>(table)][static_cast<std::size_t>(symbol)] =
          symbol >= first && symbol <= last ? 0 : 15;
    }
    remaining -= std::min(remaining, taken);
    first = std::min(last + 1, alphabet - 1);
  }
}

// Chooses the cheapest table for every group; with `frequencies`, counts each group's symbols
// for the table it chose and notes the group's cost in `groupCosts`.
void ChooseTables(const std::vector<std::uint16_t>& symbols, int tables, const Lengths& lengths,
                  int alphabet, std::vector<std::uint8_t>& selectors, Frequencies* frequencies,
                  std::vector<std::uint16_t>* groupCosts) {
  std::array<LaneCosts, kMaxAlphabetSize> costs;
  for (int symbol = 0; symbol < alphabet; ++symbol) {
    LaneCosts lanes;
    for (int table = 0; table < 8; ++table) {
      lanes[table] =
          table < tables
              ? lengths[static_cast<std::size_t>(table)][static_cast<std::size_t>(symbol)]
              : kUnusedLaneCost;
    }
    costs[static_cast<std::size_t>(symbol)] = lanes;
  }
  const std::size_t count = symbols.size();
  const std::uint16_t* symbol = symbols.data();
  std::size_t group = 0;
  for (std::size_t begin = 0; begin < count; begin += kGroupSize, ++group) {
    const std::size_t end = std::min(count, begin + kGroupSize);
    LaneCosts sum = {};
    for (std::size_t i = begin; i < end; ++i) {
      sum += costs[symbol[i]];
    }
    int best = 0;
    for (int table = 1; table < tables; ++table) {
      if (sum[table] < sum[best]) {
        best = table;
      }
    }
    selectors[group] = static_cast<std::uint8_t>(best);
    if (frequencies != nullptr) {
      (*groupCosts)[group] = sum[best];
      auto& counts = (*frequencies)[static_cast<std::size_t>(best)];
      for (std::size_t i = begin; i < end; ++i) {
        ++counts[symbol[i]];
      }
    }
  }
}

}  // namespace

void TableCoder::SeedUnusedTables(const std::vector<std::uint16_t>& symbols, int tables,
                                  Frequencies& frequencies) {
  // A table that no group chose would stay flat and useless (skewed data, such as text, leaves
  // some of the starting slices unwanted): it starts again from one of the costliest groups.
  std::array<bool, kMaxTables> chosen{};
  for (const std::uint8_t selector : selectors_) {
    chosen[selector] = true;
  }
  std::size_t seeds = 0;
  for (int table = 0; table < tables; ++table) {
    seeds += chosen[static_cast<std::size_t>(table)] ? 0 : 1;
  }
  if (seeds == 0 || seeds > groupCosts_.size()) {
    return;
  }
  byCost_.resize(groupCosts_.size());
  std::iota(byCost_.begin(), byCost_.end(), 0u);
  std::partial_sort(
      byCost_.begin(), byCost_.begin() + static_cast<std::ptrdiff_t>(seeds), byCost_.end(),
      [&](std::uint32_t a, std::uint32_t b) { return groupCosts_[a] > groupCosts_[b]; });
  std::size_t seed = 0;
  for (std::size_t table = 0; table < static_cast<std::size_t>(tables); ++table) {
    if (chosen[table]) {
      continue;
    }
    const std::size_t begin = std::size_t{byCost_[seed++]} * kGroupSize;
    const std::size_t end = std::min(symbols.size(), begin + kGroupSize);
    for (std::size_t i = begin; i < end; ++i) {
      ++frequencies[table][symbols[i]];
    }
  }
}

void TableCoder::Write(const MoveToFrontSymbols& symbols, BitPacker& bits) {
  const int alphabet = symbols.alphabetSize;
  const auto alphabetSize = static_cast<std::size_t>(alphabet);
  const int tables = TableCountFor(symbols.symbols.size());
  const std::size_t groups = (symbols.symbols.size() + kGroupSize - 1) / kGroupSize;
  selectors_.resize(groups);

  Lengths lengths{};
  StartingLengths(symbols, tables, lengths);
  groupCosts_.resize(groups);
  for (int refinement = 0; refinement < kRefinements; ++refinement) {
    Frequencies frequencies{};
    ChooseTables(symbols.symbols, tables, lengths, alphabet, selectors_, &frequencies,
                 &groupCosts_);
    if (refinement + 1 < kRefinements) {
      SeedUnusedTables(symbols.symbols, tables, frequencies);
    }
    for (std::size_t table = 0; table < static_cast<std::size_t>(tables); ++table) {
      MakeCodeLengths(std::span(frequencies[table].data(), alphabetSize),
                      std::span(lengths[table].data(), alphabetSize));
    }
  }
  // The final tables may suit some groups better than the ones that built them.
  ChooseTables(symbols.symbols, tables, lengths, alphabet, selectors_, nullptr, nullptr);

  bits.Put(static_cast<std::uint32_t>(tables), 3);
  bits.Put(static_cast<std::uint32_t>(groups), 15);
  std::array<std::uint8_t, kMaxTables> order{0, 1, 2, 3, 4, 5};
  for (const std::uint8_t selector : selectors_) {
    int position = 0;
    while (order[static_cast<std::size_t>(position)] != selector) {
      ++position;
    }
    std::copy_backward(order.begin(), order.begin() + position, order.begin() + position + 1);
    order[0] = selector;
    bits.Put((1u << (position + 1)) - 2, position + 1);  // `position` ones and a zero
  }

  // Each table's lengths as changes from the one before, and its canonical codes.
  std::array<std::array<std::uint32_t, kMaxAlphabetSize>, kMaxTables> codes{};
  for (std::size_t table = 0; table < static_cast<std::size_t>(tables); ++table) {
    const auto& length = lengths[table];
    int current = length[0];
    bits.Put(static_cast<std::uint32_t>(current), 5);
    for (std::size_t symbol = 0; symbol < alphabetSize; ++symbol) {
      for (; current < length[symbol]; ++current) {
        bits.Put(0b10, 2);
      }
      for (; current > length[symbol]; --current) {
        bits.Put(0b11, 2);
      }
      bits.Put(0, 1);
    }
    std::uint32_t code = 0;
    for (int bitLength = 1; bitLength <= kMaxEncodedLength; ++bitLength) {
      for (std::size_t symbol = 0; symbol < alphabetSize; ++symbol) {
        if (length[symbol] == bitLength) {
          codes[table][symbol] = (code++ << 5) | static_cast<std::uint32_t>(bitLength);
        }
      }
      code <<= 1;
    }
  }

  const std::uint16_t* symbol = symbols.symbols.data();
  const std::size_t count = symbols.symbols.size();
  for (std::size_t group = 0; group < groups; ++group) {
    const std::uint32_t* code = codes[selectors_[group]].data();
    const std::size_t begin = group * kGroupSize;
    const std::size_t end = std::min(count, begin + kGroupSize);
    for (std::size_t i = begin; i < end; ++i) {
      const std::uint32_t entry = code[symbol[i]];
      bits.Put(entry >> 5, static_cast<int>(entry & 31));
    }
  }
}

}  // namespace bzip2
