#include "bzip2/RotationSorter.h"

#include <divsufsort.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace bzip2 {
namespace {

static_assert(std::endian::native == std::endian::little);

constexpr std::size_t kKeyBytes = 8;
// A range is sorted on words that hold five bytes of a rotation above its 24-bit start.
constexpr std::size_t kPackedKeyBytes = 5;
constexpr std::uint64_t kStartMask = 0xFFFFFF;
// Ranges this small are sorted by insertion, comparing as deep as they need.
constexpr std::size_t kInsertionRange = 12;
// Past this depth a rotation counts as work that libdivsufsort would have done better.
constexpr std::size_t kDeepFrom = 10;
// A rotation's expected bucket (over all rotations) bigger than this means long repeats: the
// buckets would be sorted deep, so libdivsufsort takes the block straight away.
constexpr std::size_t kMaxExpectedBucket = 2048;
// Suffixes at most this long that recur in the block are put back in the rotations' order one by
// one; a block with a longer one (a periodic block) is sorted doubled instead.
constexpr std::size_t kMaxMendedSuffix = 4096;

}  // namespace

std::uint64_t RotationSorter::KeyAt(std::size_t position) const {
  std::uint64_t key = 0;
  std::memcpy(&key, doubled_.data() + position, sizeof key);
  return __builtin_bswap64(key);
}

bool RotationSorter::RotationLess(std::uint32_t a, std::uint32_t b, std::size_t depth) {
  for (std::size_t d = depth; d < length_; d += kKeyBytes) {
    const std::uint64_t x = KeyAt(a + d);
    const std::uint64_t y = KeyAt(b + d);
    if (d >= kDeepFrom) {
      ++deepWork_;
    }
    if (x != y) {
      return x < y;
    }
  }
  return false;  // equal rotations: either order gives the same last column
}

bool RotationSorter::SortRange(std::size_t begin, std::size_t end, std::size_t depth) {
  const std::size_t budget = length_ / 32 + 64;
  std::int32_t* rows = rows_.data();
  if (depth >= length_) {
    return true;
  }
  if (end - begin <= kInsertionRange) {
    for (std::size_t i = begin + 1; i < end; ++i) {
      const std::int32_t start = rows[i];
      std::size_t j = i;
      while (j > begin && RotationLess(static_cast<std::uint32_t>(start),
                                       static_cast<std::uint32_t>(rows[j - 1]), depth)) {
        rows[j] = rows[j - 1];
        --j;
      }
      rows[j] = start;
      if (deepWork_ > budget) {
        return false;
      }
    }
    return true;
  }
  if (depth >= kDeepFrom) {
    deepWork_ += end - begin;
    if (deepWork_ > budget) {
      return false;
    }
  }
  // Five bytes of each rotation from `depth` and its start in one word: plain words sort fast.
  const std::size_t size = end - begin;
  keyed_.resize(std::max(keyed_.size(), size));
  std::uint64_t* keyed = keyed_.data();
  for (std::size_t i = 0; i < size; ++i) {
    const auto start = static_cast<std::uint32_t>(rows[begin + i]);
    keyed[i] = (KeyAt(start + depth) & ~kStartMask) | start;
  }
  std::sort(keyed, keyed + size);
  for (std::size_t i = 0; i < size; ++i) {
    rows[begin + i] = static_cast<std::int32_t>(keyed[i] & kStartMask);
  }
  // Ranges that share these bytes too go deeper; keyed_ is free again from here.
  std::size_t run = 0;
  while (run < size) {
    std::size_t runEnd = run + 1;
    const std::uint64_t bytes = keyed[run] & ~kStartMask;
    while (runEnd < size && (keyed[runEnd] & ~kStartMask) == bytes) {
      ++runEnd;
    }
    if (runEnd - run > 1 && !SortRange(begin + run, begin + runEnd, depth + kPackedKeyBytes)) {
      return false;
    }
    run = runEnd;
  }
  return true;
}

bool RotationSorter::SortByPrefixes() {
  const std::size_t n = length_;
  const std::uint8_t* text = doubled_.data();
  std::vector<std::uint32_t>& bucketStart = bucketStart_;
  bucketStart.assign(65537, 0);
  for (std::size_t i = 0; i < n; ++i) {
    ++bucketStart[(std::size_t{text[i]} << 8 | text[i + 1]) + 1];
  }
  std::uint64_t squares = 0;
  for (std::size_t bucket = 1; bucket <= 65536; ++bucket) {
    squares += std::uint64_t{bucketStart[bucket]} * bucketStart[bucket];
  }
  if (squares / n > kMaxExpectedBucket) {
    return false;
  }
  for (std::size_t bucket = 1; bucket <= 65536; ++bucket) {
    bucketStart[bucket] += bucketStart[bucket - 1];
  }
  std::vector<std::uint32_t>& next = nextInBucket_;
  next.assign(bucketStart.begin(), bucketStart.end() - 1);
  for (std::size_t i = 0; i < n; ++i) {
    rows_[next[std::size_t{text[i]} << 8 | text[i + 1]]++] = static_cast<std::int32_t>(i);
  }
  deepWork_ = 0;
  for (std::size_t bucket = 0; bucket < 65536; ++bucket) {
    if (bucketStart[bucket + 1] - bucketStart[bucket] > 1 &&
        !SortRange(bucketStart[bucket], bucketStart[bucket + 1], 2)) {
      return false;
    }
  }
  return true;
}

void RotationSorter::SortSuffixesThenMend() {
  const std::size_t n = length_;
  const std::uint8_t* text = doubled_.data();
  const auto size = static_cast<saidx_t>(n);
  if (divsufsort(text, rows_.data(), size) != 0) {
    throw std::bad_alloc();
  }
  // A suffix that recurs elsewhere in the block sorts before its longer copies, as a prefix of
  // them, where its rotation goes on with the block's beginning instead. Every shorter suffix
  // then recurs too: the suffixes to mend are the last `recurring` starts.
  const auto recurs = [&](std::size_t suffix) {
    saidx_t left = 0;
    return suffix == 0 || sa_search(text, size, text + n - suffix, static_cast<saidx_t>(suffix),
                                    rows_.data(), size, &left) >= 2;
  };
  const std::size_t cap = std::min(kMaxMendedSuffix, n - 1);
  if (recurs(cap)) {
    SortDoubledBlock();
    return;
  }
  std::size_t low = 0;     // recurs
  std::size_t high = cap;  // does not
  while (high - low > 1) {
    const std::size_t middle = (low + high) / 2;
    (recurs(middle) ? low : high) = middle;
  }
  const std::size_t recurring = low;
  if (recurring == 0) {
    return;
  }
  const auto firstRecurring = static_cast<std::int32_t>(n - recurring);
  std::vector<std::int32_t> mended;
  std::size_t kept = 0;
  for (std::size_t row = 0; row < n; ++row) {
    if (rows_[row] >= firstRecurring) {
      mended.push_back(rows_[row]);
    } else {
      rows_[kept++] = rows_[row];
    }
  }
  const auto rotationLess = [&](std::int32_t a, std::int32_t b) {
    return std::memcmp(text + a, text + b, n) < 0;
  };
  std::sort(mended.begin(), mended.end(), rotationLess);
  // Where each mended rotation goes among the others, then both merged from the back.
  std::vector<std::size_t> places(mended.size());
  for (std::size_t i = 0; i < mended.size(); ++i) {
    places[i] = static_cast<std::size_t>(
        std::upper_bound(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(kept),
                         mended[i], rotationLess) -
        rows_.begin());
  }
  std::size_t to = n;
  std::size_t from = kept;
  for (std::size_t i = mended.size(); i-- > 0;) {
    while (from > places[i]) {
      rows_[--to] = rows_[--from];
    }
    rows_[--to] = mended[i];
  }
}

void RotationSorter::SortDoubledBlock() {
  // The suffixes of the doubled block that start in its first half sort as the rotations do.
  const std::size_t n = length_;
  std::vector<std::int32_t> suffixes(2 * n);
  if (divsufsort(doubled_.data(), suffixes.data(), static_cast<saidx_t>(2 * n)) != 0) {
    throw std::bad_alloc();
  }
  std::size_t row = 0;
  for (const std::int32_t start : suffixes) {
    if (static_cast<std::size_t>(start) < n) {
      rows_[row++] = start;
    }
  }
}

std::uint32_t RotationSorter::Transform(std::span<const std::uint8_t> block,
                                        std::vector<std::uint8_t>& lastColumn) {
  const std::size_t n = block.size();
  if (n == 0 || n > kStartMask) {
    throw std::invalid_argument("a block to sort holds 1 byte to 16 MiB, not " + std::to_string(n));
  }
  length_ = n;
  doubled_.resize(2 * n + kKeyBytes);
  std::memcpy(doubled_.data(), block.data(), n);
  std::memcpy(doubled_.data() + n, block.data(), n);
  for (std::size_t i = 2 * n; i < doubled_.size(); ++i) {
    doubled_[i] = block[i % n];
  }
  rows_.resize(n);
  if (!SortByPrefixes()) {
    SortSuffixesThenMend();
  }
  lastColumn.resize(n);
  std::uint32_t origin = 0;
  const std::uint8_t* before = doubled_.data() + n - 1;
  for (std::size_t row = 0; row < n; ++row) {
    const std::int32_t start = rows_[row];
    lastColumn[row] = before[start];
    if (start == 0) {
      origin = static_cast<std::uint32_t>(row);
    }
  }
  return origin;
}

}  // namespace bzip2
