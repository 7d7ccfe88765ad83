#include "bzip2/InverseTransform.h"

#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace bzip2 {

void InverseTransform::Reserve(std::size_t capacity) {
  if (capacity <= capacity_) {
    return;
  }
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  const std::size_t vectorBytes = capacity * sizeof(std::uint32_t);
  const std::size_t bytes = (2 * vectorBytes + capacity + kHugePage - 1) / kHugePage * kHugePage;
  region_.reset(std::aligned_alloc(kHugePage, bytes));
  if (!region_) {
    throw std::bad_alloc();
  }
#if defined(MADV_HUGEPAGE)
  madvise(region_.get(), bytes, MADV_HUGEPAGE);  // only advice: small pages work too
#endif
  auto* const base = static_cast<std::uint8_t*>(region_.get());
  forward_ = reinterpret_cast<std::uint32_t*>(base);
  backward_ = reinterpret_cast<std::uint32_t*>(base + vectorBytes);
  column_ = base + 2 * vectorBytes;
  capacity_ = capacity;
}

void InverseTransform::Undo(std::size_t columnSize, const std::array<std::uint32_t, 256>& counts,
                            std::uint32_t origin) {
  const auto size = static_cast<std::uint32_t>(columnSize);
  std::uint8_t* const column = column_;
  std::array<std::uint32_t, 256> next{};  // the next row of the sorted order for each first byte
  std::uint32_t sum = 0;
  for (std::size_t b = 0; b < counts.size(); ++b) {
    next[b] = sum;
    sum += counts[b];
  }
  std::uint32_t* const forward = forward_;
  std::uint32_t* const backward = backward_;
  for (std::uint32_t row = 0; row < size; ++row) {
    const std::uint8_t byte = column[row];
    const std::uint32_t sorted = next[byte]++;
    forward[sorted] = (row << 8) | byte;
    backward[row] = (sorted << 8) | byte;
  }

  // Forwards: the byte of each row, then its successor. Backwards from the origin: the last
  // column's byte, then its predecessor, filling the block from its end.
  const std::uint32_t backSteps = size / 2;
  const std::uint32_t frontSteps = size - backSteps;
  std::uint8_t* const out = column;
  std::uint32_t front = origin;
  std::uint32_t back = origin;
  for (std::uint32_t k = 0; k < backSteps; ++k) {
    const std::uint32_t f = forward[front];
    const std::uint32_t b = backward[back];
    out[k] = static_cast<std::uint8_t>(f);
    out[size - 1 - k] = static_cast<std::uint8_t>(b);
    front = f >> 8;
    back = b >> 8;
  }
  if (frontSteps > backSteps) {
    const std::uint32_t f = forward[front];
    out[backSteps] = static_cast<std::uint8_t>(f);
    front = f >> 8;
  }
  if (front == back) {
    return;  // the walk from the origin comes back to it after `size` steps: both halves agree
  }
  // A damaged column whose cycle through the origin is not `size` long: the backward half is
  // not what the forward walk gives, so the forward walk finishes the block.
  for (std::uint32_t k = frontSteps; k < size; ++k) {
    const std::uint32_t f = forward[front];
    out[k] = static_cast<std::uint8_t>(f);
    front = f >> 8;
  }
}

}  // namespace bzip2
