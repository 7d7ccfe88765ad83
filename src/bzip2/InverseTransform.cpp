#include "bzip2/InverseTransform.h"

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace bzip2 {
namespace {

constexpr std::uint32_t kWalks = 32;       // enough misses in flight for the memory system
constexpr std::uint32_t kMaxPieces = 128;  // the walks' first pieces, and the rest as they fill
constexpr std::size_t kSmallBlock = 4096;  // a vector this small stays in the caches

struct Piece {
  std::uint32_t start;      // the row it started from
  std::uint32_t successor;  // the row after its last byte: another piece's start
  std::uint32_t next;       // the piece that starts there
  std::uint8_t* bytes;
  std::size_t length;
};

struct Walk {
  std::uint32_t row;
  std::uint32_t piece;
  std::uint8_t* write;
  std::uint8_t* limit;
};

}  // namespace

void InverseTransform::Reserve(std::size_t capacity) {
  if (capacity <= capacity_) {
    return;
  }
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  const std::size_t vectorBytes = capacity * sizeof(std::uint32_t);
  const std::size_t markBytes = (capacity + 63) / 64 * sizeof(std::uint64_t);
  const std::size_t used = 2 * vectorBytes + capacity + markBytes;
  const std::size_t bytes = (used + kHugePage - 1) / kHugePage * kHugePage;
  region_.reset(std::aligned_alloc(kHugePage, bytes));
  if (!region_) {
    throw std::bad_alloc();
  }
#if defined(MADV_HUGEPAGE)
  madvise(region_.get(), bytes, MADV_HUGEPAGE);  // only advice: small pages work too
#endif
  auto* const base = static_cast<std::uint8_t*>(region_.get());
  vector_ = reinterpret_cast<std::uint32_t*>(base);
  starts_ = reinterpret_cast<std::uint64_t*>(base + vectorBytes);
  pieces_ = base + vectorBytes + markBytes;
  column_ = pieces_ + vectorBytes;
  capacity_ = capacity;
}

void InverseTransform::Undo(std::size_t size, const std::array<std::uint32_t, 256>& counts,
                            std::uint32_t origin) {
  std::array<std::uint32_t, 256> next{};  // the next row of the sorted order for each first byte
  std::uint32_t sum = 0;
  for (std::size_t b = 0; b < counts.size(); ++b) {
    next[b] = sum;
    sum += counts[b];
  }
  std::uint32_t* const vector = vector_;
  const std::uint8_t* const column = column_;
  for (std::uint32_t row = 0; row < size; ++row) {
    const std::uint8_t byte = column[row];
    vector[next[byte]++] = (row << 8) | byte;
  }
  if (size < kSmallBlock || !WalkInPieces(size, origin)) {
    WalkOnce(size, origin);
  }
}

void InverseTransform::WalkOnce(std::size_t size, std::uint32_t origin) {
  std::uint32_t row = origin;
  for (std::size_t k = 0; k < size; ++k) {
    const std::uint32_t entry = vector_[row];
    column_[k] = static_cast<std::uint8_t>(entry);
    row = entry >> 8;
  }
}

bool InverseTransform::WalkInPieces(std::size_t size, std::uint32_t origin) {
  std::memset(starts_, 0, (size + 63) / 64 * sizeof(std::uint64_t));
  // The room is 4 bytes a row: the pieces' bytes are one a row, plus what the last pieces leave.
  const std::size_t pieceRoom = size * 4 / kMaxPieces;
  std::array<Piece, kMaxPieces> pieces;
  std::uint32_t pieceCount = 0;
  std::array<Walk, kWalks> walks;
  std::uint32_t active = 0;

  const auto open = [&](std::uint32_t row, Walk& walk) {
    if (pieceCount == kMaxPieces) {
      return false;
    }
    starts_[row >> 6] |= std::uint64_t{1} << (row & 63);
    std::uint8_t* const room = pieces_ + pieceCount * pieceRoom;
    pieces[pieceCount] = {row, 0, 0, room, 0};
    walk = {row, pieceCount, room, room + pieceRoom};
    ++pieceCount;
    return true;
  };
  // Rows spread evenly: their places in the block are as good as random.
  const auto spacing = static_cast<std::uint32_t>(size / kWalks);
  for (std::uint32_t w = 0; w < kWalks; ++w) {
    open(static_cast<std::uint32_t>((origin + w * std::size_t{spacing}) % size), walks[active++]);
  }

  const std::uint32_t* const vector = vector_;
  while (active > 0) {
    for (std::uint32_t w = 0; w < active;) {
      Walk& walk = walks[w];
      const std::uint32_t entry = vector[walk.row];
      *walk.write++ = static_cast<std::uint8_t>(entry);
      const std::uint32_t row = entry >> 8;
      walk.row = row;
      const bool reachedStart = (starts_[row >> 6] >> (row & 63) & 1) != 0;
      if (!reachedStart && walk.write != walk.limit) {
        ++w;
        continue;
      }
      Piece& piece = pieces[walk.piece];
      piece.length = static_cast<std::size_t>(walk.write - piece.bytes);
      piece.successor = row;
      if (reachedStart) {
        walk = walks[--active];
      } else if (open(row, walk)) {  // out of room: go on as a new piece
        ++w;
      } else {
        return false;  // a damaged column that cycles without end: the plain walk will do
      }
    }
  }

  for (std::uint32_t p = 0; p < pieceCount; ++p) {
    // Every successor is the start of a piece: a walk stops at a marked row, or marks the row
    // where it goes on.
    const auto* const next =
        std::find_if(pieces.begin(), pieces.begin() + pieceCount,
                     [&](const Piece& other) { return other.start == pieces[p].successor; });
    pieces[p].next = static_cast<std::uint32_t>(next - pieces.begin());
  }
  // Join the pieces from the origin's on. A damaged column may come back to the origin before
  // `size` bytes: then its pieces come round again, as a single walk would.
  std::size_t written = 0;
  for (std::uint32_t p = 0; written < size; p = pieces[p].next) {
    const std::size_t take = std::min(pieces[p].length, size - written);
    std::memcpy(column_ + written, pieces[p].bytes, take);
    written += take;
  }
  return true;
}

}  // namespace bzip2
