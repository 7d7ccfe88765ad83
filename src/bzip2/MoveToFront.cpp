#include "bzip2/MoveToFront.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bzip2 {
namespace {

// The bytes in use in their move-to-front order, as indexes into the sorted bytes in use.
class Order {
 public:
  explicit Order(int count) {
    for (int i = 0; i < 256; ++i) {
      order_[i] = static_cast<std::uint8_t>(i < count ? i : 0xFF);
    }
  }

  std::uint8_t Front() const { return order_[0]; }

  // The position of `value` (which is in the list and not at the front), now moved to the front.
  // The search and the shift go sixteen bytes at a time: random data moves some 128 on average.
  int MoveToFront(std::uint8_t value) {
#if defined(__SSE2__)
    // One pass: each chunk before the one holding `value` moves on by a byte as it is searched,
    // taking the last byte of the chunk before.
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(value));
    __m128i carried = _mm_cvtsi32_si128(value);
    for (int chunk = 0;; ++chunk) {
      const __m128i bytes = Load(chunk);
      const auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)));
      const __m128i shifted = _mm_or_si128(_mm_slli_si128(bytes, 1), carried);
      if (found == 0) {
        Store(chunk, shifted);
        carried = _mm_srli_si128(bytes, 15);
        continue;
      }
      // Bytes up to it move on, the rest of the chunk stays.
      const int within = __builtin_ctz(found);
      const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
      const __m128i moving = _mm_cmplt_epi8(lanes, _mm_set1_epi8(static_cast<char>(within + 1)));
      Store(chunk, _mm_or_si128(_mm_and_si128(moving, shifted), _mm_andnot_si128(moving, bytes)));
      return chunk * 16 + within;
    }
#else
    int position = 1;
    while (order_[position] != value) {
      ++position;
    }
    std::memmove(order_ + 1, order_, static_cast<std::size_t>(position));
    order_[0] = value;
    return position;
#endif
  }

 private:
#if defined(__SSE2__)
  __m128i Load(int chunk) const {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(order_ + chunk * 16));
  }
  void Store(int chunk, __m128i bytes) {
    _mm_store_si128(reinterpret_cast<__m128i*>(order_ + chunk * 16), bytes);
  }
#endif

  alignas(16) std::uint8_t order_[256];
};

}  // namespace

void MoveToFrontCode(std::span<const std::uint8_t> lastColumn, MoveToFrontSymbols& out) {
  out.inUse.fill(false);
  for (const std::uint8_t byte : lastColumn) {
    out.inUse[byte] = true;
  }
  std::array<std::uint8_t, 256> indexOf{};
  int inUseCount = 0;
  for (int byte = 0; byte < 256; ++byte) {
    if (out.inUse[byte]) {
      indexOf[byte] = static_cast<std::uint8_t>(inUseCount++);
    }
  }
  out.alphabetSize = inUseCount + 2;
  out.symbols.resize(lastColumn.size() + 1);
  std::uint16_t* symbol = out.symbols.data();
  std::array<std::uint32_t, kMaxAlphabetSize> frequencies{};

  Order order(inUseCount);
  std::size_t zeros = 0;
  const auto flushZeros = [&] {
    // The run's length in bijective base 2, least significant digit first: RUNA 1, RUNB 2.
    for (; zeros > 0; zeros = (zeros - 1) / 2) {
      const std::uint16_t digit = (zeros - 1) % 2 == 0 ? kRunA : kRunB;
      *symbol++ = digit;
      ++frequencies[digit];
    }
  };
  for (const std::uint8_t byte : lastColumn) {
    const std::uint8_t value = indexOf[byte];
    if (order.Front() == value) {
      ++zeros;
      continue;
    }
    flushZeros();
    const auto coded = static_cast<std::uint16_t>(order.MoveToFront(value) + 1);
    *symbol++ = coded;
    ++frequencies[coded];
  }
  flushZeros();
  const auto end = static_cast<std::uint16_t>(inUseCount + 1);
  *symbol++ = end;
  ++frequencies[end];
  out.symbols.resize(static_cast<std::size_t>(symbol - out.symbols.data()));
  out.frequencies = frequencies;
}

}  // namespace bzip2
