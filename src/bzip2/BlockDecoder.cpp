#include "bzip2/BlockDecoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "bzip2/Bits.h"

namespace bzip2 {
namespace {

constexpr int kGroupSize = 50;  // symbols coded with one table before the next selector
constexpr int kMinTables = 2;
constexpr int kRunB = 1;  // RUNA is 0: both are digits of a run length

// Moves the byte at `position` of the list to its front and returns it.
inline std::uint8_t MoveToFront(std::uint8_t* list, unsigned position) {
  const std::uint8_t byte = list[position];
  if constexpr (std::endian::native == std::endian::little) {
    if (position < 8) {
      // Most positions are small: shift the first word's bytes in registers.
      std::uint64_t word;
      std::memcpy(&word, list, sizeof word);
      const std::uint64_t moved = (2ull << (8 * position + 7)) - 1;  // bytes 0..position
      word = ((word << 8) & moved) | (word & ~moved) | byte;
      std::memcpy(list, &word, sizeof word);
      return byte;
    }
  }
  std::memmove(list + 1, list, position);
  list[0] = byte;
  return byte;
}

}  // namespace

Result BlockDecoder::Fail(std::string text) {
  state_ = State::Idle;
  error_ = std::move(text);
  return Result::Error;
}

Result BlockDecoder::Start(const BlockBits& bits, int level, EndRule rule) {
  ranOutOfBits_ = false;
  BitReader reader;
  const Result result = Begin(bits, level, rule, reader);
  // Bits read past the end: the block may be whole in a longer stretch.
  ranOutOfBits_ = result == Result::Error && !unsupported_ && reader.Position() > bits.end;
  return result;
}

Result BlockDecoder::Begin(const BlockBits& bits, int level, EndRule rule, BitReader& reader) {
  state_ = State::Idle;
  unsupported_ = false;
  error_.clear();
  storedCrc_ = 0;
  if (level < 1 || level > 9) {
    return Fail("block size level " + std::to_string(level) + " is not 1 to 9");
  }
  if (bits.end < bits.first || bits.end > bits.bytes.size() * 8ull) {
    return Fail("the block's bits lie outside its bytes");
  }
  if (bits.end - bits.first > LongestBlockBits(level)) {
    return Fail("longer than any block of level " + std::to_string(level));
  }

  reader = BitReader(bits.bytes, bits.first);
  const std::uint64_t magic = (std::uint64_t{reader.Read(24)} << 24) | reader.Read(24);
  if (magic != kBlockMagic) {
    return Fail("no block magic");
  }
  storedCrc_ = reader.Read(32);
  // A randomised block is coded as any other up to its last stage: it is read to its end, so that
  // the caller learns where it ends, and only its output is left to libbz2.
  const bool randomised = reader.Read(1) != 0;
  const std::uint32_t origin = reader.Read(24);

  // Which byte values occur: 16 ranges of 16, and a bit per value of each range that is marked.
  int inUseCount = 0;
  const std::uint32_t ranges = reader.Read(16);
  for (int range = 0; range < 16; ++range) {
    if ((ranges >> (15 - range) & 1u) == 0) {
      continue;
    }
    const std::uint32_t values = reader.Read(16);
    for (int value = 0; value < 16; ++value) {
      if ((values >> (15 - value) & 1u) != 0) {
        inUse_[static_cast<std::size_t>(inUseCount++)] =
            static_cast<std::uint8_t>(range * 16 + value);
      }
    }
  }
  if (inUseCount == 0) {
    return Fail("no byte value in use");
  }
  const int alphabetSize = inUseCount + 2;

  std::uint32_t selectorsUsed = 0;
  if (ReadTables(reader, alphabetSize, selectorsUsed) != Result::Ok) {
    return Result::Error;
  }

  const std::size_t capacity = static_cast<std::size_t>(level) * kBytesPerLevel;
  transform_.Reserve(capacity);
  if (DecodeSymbols(reader, bits.end, rule, selectorsUsed, alphabetSize, capacity) != Result::Ok) {
    return Result::Error;
  }
  if (origin >= columnSize_) {
    return Fail("origin row " + std::to_string(origin) + " is past the block's " +
                std::to_string(columnSize_) + " bytes");
  }
  if (randomised) {
    unsupported_ = true;
    return Fail("randomised block (its output is left to libbz2)");
  }

  transform_.Undo(columnSize_, counts_, origin);
  position_ = 0;
  lastByte_ = -1;
  equalBytes_ = 0;
  repeat_ = 0;
  crc_ = SlicedCrc();
  state_ = State::Reading;
  return Result::Ok;
}

Result BlockDecoder::ReadTables(BitReader& reader, int alphabetSize, std::uint32_t& selectorsUsed) {
  const int tableCount = static_cast<int>(reader.Read(3));
  if (tableCount < kMinTables || tableCount > kMaxTables) {
    return Fail(std::to_string(tableCount) + " code tables, not 2 to 6");
  }
  const std::uint32_t selectorCount = reader.Read(15);
  if (selectorCount == 0) {
    return Fail("no selectors");
  }
  // libbz2 reads every selector the field counts, but keeps only as many as a block can use.
  if (!selectors_) {
    selectors_ = std::make_unique_for_overwrite<std::uint8_t[]>(kMaxSelectorsUsed);
  }
  selectorsUsed = std::min<std::uint32_t>(selectorCount, kMaxSelectorsUsed);
  std::array<std::uint8_t, kMaxTables> order{0, 1, 2, 3, 4, 5};  // move-to-front coded
  for (std::uint32_t i = 0; i < selectorCount; ++i) {
    int position = 0;
    while (reader.Read(1) != 0) {
      if (++position >= tableCount) {
        return Fail("selector " + std::to_string(i) + " names no table");
      }
    }
    const std::uint8_t table = order[static_cast<std::size_t>(position)];
    std::copy_backward(order.begin(), order.begin() + position, order.begin() + position + 1);
    order[0] = table;
    if (i < selectorsUsed) {
      selectors_[i] = table;
    }
  }

  // Each table's code lengths: a 5-bit start, then per symbol steps of +1 or -1 up to a 0 bit;
  // every length on the way must lie in 1..20.
  std::array<std::uint8_t, kMaxAlphabetSize> lengths{};
  for (int t = 0; t < tableCount; ++t) {
    int length = static_cast<int>(reader.Read(5));
    for (int symbol = 0; symbol < alphabetSize; ++symbol) {
      for (;;) {
        if (length < 1 || length > kMaxCodeLength) {
          return Fail("code length " + std::to_string(length) + " in table " + std::to_string(t));
        }
        if (reader.Read(1) == 0) {
          break;
        }
        length += reader.Read(1) == 0 ? 1 : -1;
      }
      lengths[static_cast<std::size_t>(symbol)] = static_cast<std::uint8_t>(length);
    }
    tables_[static_cast<std::size_t>(t)].Build(
        std::span(lengths).first(static_cast<std::size_t>(alphabetSize)));
  }
  return Result::Ok;
}

Result BlockDecoder::DecodeSymbols(BitReader& reader, std::uint64_t end, EndRule rule,
                                   std::uint32_t selectorsUsed, int alphabetSize,
                                   std::size_t capacity) {
  // The move-to-front list holds the byte values themselves; padded for word-wide moves.
  std::array<std::uint8_t, 256 + 8> list{};
  std::copy_n(inUse_.begin(), alphabetSize - 2, list.begin());
  counts_.fill(0);
  const int endOfBlock = alphabetSize - 1;
  std::uint8_t* const column = transform_.Column();
  std::size_t size = 0;
  std::size_t run = 0;  // the pending run of the list's front byte, from RUNA and RUNB
  int runDigit = 0;     // the weight of the next RUNA/RUNB digit, as a power of two

  for (std::uint32_t group = 0;; ++group) {
    if (group >= selectorsUsed) {
      return Fail("the symbols run past the last selector");
    }
    if (reader.Position() > end) {
      return Fail("the symbols run past the block's end");
    }
    const HuffmanTable& table = tables_[selectors_[group]];
    for (int i = 0; i < kGroupSize; ++i) {
      if (reader.Available() < kMaxCodeLength) {
        reader.Refill();
      }
      const int symbol = table.Decode(reader);
      if (symbol <= kRunB) {
        if (symbol == HuffmanTable::kNoCode) {
          return Fail("bits that are no code of table " + std::to_string(selectors_[group]));
        }
        // Runs are written in bijective base 2, least significant digit first. The bound keeps
        // runDigit below 21, so nothing overflows.
        run += static_cast<std::size_t>(symbol + 1) << runDigit;
        ++runDigit;
        if (run > capacity - size) {
          return Fail("a run past the block size");
        }
        continue;
      }
      if (run != 0) {
        std::memset(column + size, list[0], run);
        counts_[list[0]] += static_cast<std::uint32_t>(run);
        size += run;
        run = 0;
        runDigit = 0;
      }
      if (symbol == endOfBlock) {
        columnSize_ = size;
        endBit_ = reader.Position();
        if (endBit_ > end) {
          return Fail("the symbols run past the block's end");
        }
        if (rule == EndRule::Exact && endBit_ != end) {
          return Fail("the end-of-block symbol ends at bit " + std::to_string(reader.Position()) +
                      ", not at the block's end " + std::to_string(end));
        }
        return Result::Ok;
      }
      if (size == capacity) {
        return Fail("more bytes than the block size");
      }
      const std::uint8_t byte = MoveToFront(list.data(), static_cast<unsigned>(symbol - 1));
      column[size++] = byte;
      ++counts_[byte];
    }
  }
}

Result BlockDecoder::Read(std::span<std::uint8_t> out, std::size_t& produced) {
  produced = 0;
  if (state_ == State::Idle) {
    if (error_.empty()) {
      error_ = "no block started";
    }
    return Result::Error;
  }
  const std::uint8_t* const block = transform_.Column();
  std::uint8_t* o = out.data();
  std::uint8_t* const outEnd = o + out.size();
  std::size_t position = position_;
  const std::size_t size = columnSize_;
  for (;;) {
    if (repeat_ != 0) {
      const std::size_t count = std::min(repeat_, static_cast<std::size_t>(outEnd - o));
      std::memset(o, lastByte_, count);
      o += count;
      repeat_ -= count;
      if (repeat_ != 0) {
        break;
      }
    }
    if (o == outEnd || position == size) {
      break;
    }
    const std::uint8_t byte = block[position++];
    if (equalBytes_ == 4) {
      repeat_ = byte;
      equalBytes_ = 0;
      continue;
    }
    *o++ = byte;
    equalBytes_ = byte == lastByte_ ? equalBytes_ + 1 : 1;
    lastByte_ = byte;
  }
  position_ = position;
  produced = static_cast<std::size_t>(o - out.data());
  crc_.Update(out.first(produced));
  if (position != size || repeat_ != 0) {
    return Result::Ok;
  }
  state_ = State::Idle;
  if (equalBytes_ == 4) {
    // libbz2 reads the count past the block's end and refuses the block.
    error_ = "the block ends after four equal bytes, without their count";
    return Result::Error;
  }
  if (crc_.Value() != storedCrc_) {
    error_ = "block CRC differs";
    return Result::Error;
  }
  error_ = "the block has ended";
  return Result::End;
}

}  // namespace bzip2
