#include "bzip2/RotationSorter.h"

#include <divsufsort.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace bzip2 {
namespace {

static_assert(std::endian::native == std::endian::little);

constexpr std::size_t kKeyBytes = 8;
// A range is sorted on words that hold five bytes of a rotation above its 24-bit start.
constexpr std::size_t kPackedKeyBytes = 5;
constexpr std::uint64_t kStartMask = 0xFFFFFF;
// Ranges this small are sorted by insertion, comparing as deep as they need.
constexpr std::size_t kInsertionRange = 12;
// Rotations are put in buckets by up to this many first bytes, in up to this many buckets.
constexpr std::size_t kMaxPrefix = 4;
constexpr std::size_t kMaxBuckets = std::size_t{1} << 20;
// Past this depth a rotation counts as work that libdivsufsort would have done better; a block
// that needs more than a 32nd of its length of such work goes to libdivsufsort.
constexpr std::size_t kDeepFrom = 10;
constexpr std::size_t kDeepWorkShare = 32;
// When a rotation's first two bytes are shared by more than this many rotations on average, the
// block has long repeats: its buckets would be sorted deep, so libdivsufsort takes it at once.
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
  const std::size_t budget = length_ / kDeepWorkShare + 64;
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
  // Long repeats show in the pairs of bytes first: the rotations' expected share of a pair.
  std::vector<std::uint32_t>& bucketStart = bucketStart_;
  bucketStart.assign(65536, 0);
  for (std::size_t i = 0; i < n; ++i) {
    ++bucketStart[std::size_t{text[i]} << 8 | text[i + 1]];
  }
  std::uint64_t squares = 0;
  std::array<std::uint32_t, 256> rank{};
  for (std::size_t pair = 0; pair < 65536; ++pair) {
    squares += std::uint64_t{bucketStart[pair]} * bucketStart[pair];
    rank[pair >> 8] |= bucketStart[pair];
  }
  if (squares / n > kMaxExpectedBucket) {
    return false;
  }

  // Buckets by the first few bytes, each byte taken as its rank among the bytes in use: as many
  // bytes as keep the buckets at most kMaxBuckets, so that few bytes in use (text, base64) make
  // small buckets too.
  std::uint32_t used = 0;
  for (std::uint32_t& r : rank) {
    r = r != 0 ? used++ : 0;
  }
  std::size_t prefix = 1;
  std::size_t buckets = used;
  while (prefix < kMaxPrefix && buckets * used <= kMaxBuckets) {
    buckets *= used;
    ++prefix;
  }
  if (prefix <= 2) {
    // Many bytes in use: the pairs counted above are the buckets.
    prefix = 2;
    buckets = 65536;
    std::uint32_t sum = 0;
    for (std::uint32_t& start : bucketStart) {
      sum += std::exchange(start, sum);
    }
    for (std::size_t i = 0; i < n; ++i) {
      rows_[bucketStart[std::size_t{text[i]} << 8 | text[i + 1]]++] = static_cast<std::int32_t>(i);
    }
  } else {
    const std::size_t topWeight = buckets / used;  // the first byte's weight in a bucket number
    std::size_t current = 0;
    for (std::size_t k = 0; k < prefix; ++k) {
      current = current * used + rank[text[k]];
    }
    bucketStart.assign(buckets + 1, 0);
    std::vector<std::uint32_t>& bucket = bucketOfRotation_;
    bucket.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      if (i > 0) {
        current = (current - rank[text[i - 1]] * topWeight) * used + rank[text[i + prefix - 1]];
      }
      bucket[i] = static_cast<std::uint32_t>(current);
      ++bucketStart[current + 1];
    }
    for (std::size_t b = 1; b <= buckets; ++b) {
      bucketStart[b] += bucketStart[b - 1];
    }
    for (std::size_t i = 0; i < n; ++i) {
      rows_[bucketStart[bucket[i]]++] = static_cast<std::int32_t>(i);
    }
  }
  // Each rotation is in its place; bucketStart[b] is now the end of bucket b.
  deepWork_ = 0;
  std::size_t begin = 0;
  for (std::size_t b = 0; b < buckets; ++b) {
    const std::size_t end = bucketStart[b];
    if (end - begin > 1 && !SortRange(begin, end, prefix)) {
      return false;
    }
    begin = end;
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
