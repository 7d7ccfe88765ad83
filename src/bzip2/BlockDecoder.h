#pragma once
// Decodes one bzip2 block on its own, from the bits between its magic and its end-of-block
// symbol, to the block's bytes with its CRC checked. It accepts and refuses blocks as libbz2
// does, so that a block gives the same bytes, or an error, with either. One decoder serves block
// after block and keeps its buffers (about 8 MB for a level 9 block).

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "bzip2/BitReader.h"
#include "bzip2/HuffmanTable.h"
#include "bzip2/InverseTransform.h"
#include "bzip2/Result.h"
#include "bzip2/SingleBlock.h"
#include "bzip2/SlicedCrc.h"

namespace bzip2 {

class BlockDecoder {
 public:
  static constexpr int kBytesPerLevel = 100000;
  static constexpr std::uint32_t kMaxSelectorsField = (1u << 15) - 1;
  // The most bits a block of this level can take when its code lengths are written without
  // needless steps up and down: header, map, selectors, six tables of 258 lengths that each move
  // by at most 19, and one code of the longest length per byte plus the end-of-block symbol.
  // Start refuses longer bits.
  static constexpr std::uint64_t LongestBlockBits(int level) {
    constexpr std::uint64_t header = 48 + 32 + 1 + 24 + 16 + 256 + 3 + 15;
    constexpr std::uint64_t selectors = kMaxSelectorsField * 6ull;
    constexpr std::uint64_t lengths = 6ull * (5 + kMaxAlphabetSize * (19 * 2 + 1));
    const std::uint64_t symbols = static_cast<std::uint64_t>(level) * kBytesPerLevel + 1;
    return header + selectors + lengths + symbols * kMaxCodeLength;
  }

  // Reads the whole block: `bits` runs from the first bit of the block's 48-bit magic to the bit
  // after its last bit; `level` is the stream header's digit 1..9 (at most level*100000 bytes in
  // the block before the final run-length stage). Ok: the bits are exactly one valid block (every
  // bit used, the end-of-block symbol is the last thing in `bits`, all fields within their
  // bounds); Error otherwise (ErrorText() says what). A block marked as randomised (the old
  // format's randomisation bit) is read to its end like any other, then gives Error with
  // Unsupported() true and EndBit() set, so the caller can hand exactly its bits to libbz2.
  //
  // With EndRule::AtMost the block may end anywhere up to bits.end: EndBit() then says where
  // its end-of-block symbol ended, which is where whatever follows the block begins. Either
  // way, RanOutOfBits() after an Error says that the bits ended before the block did: a longer
  // stretch may hold it whole.
  enum class EndRule { Exact, AtMost };
  Result Start(const BlockBits& bits, int level, EndRule rule = EndRule::Exact);
  std::uint64_t EndBit() const { return endBit_; }
  bool RanOutOfBits() const { return ranOutOfBits_; }
  // Writes up to out.size() bytes of the block's output into out and sets `produced`. Ok: more to
  // come; End: the block's whole output came out and its CRC equals the stored one; Error: the
  // CRC differs, or the block's bytes end after four equal bytes without the count that must
  // follow them, which libbz2 refuses too (the output given was wrong).
  Result Read(std::span<std::uint8_t> out, std::size_t& produced);
  std::uint32_t StoredCrc() const { return storedCrc_; }
  bool Unsupported() const { return unsupported_; }
  const std::string& ErrorText() const { return error_; }

 private:
  static constexpr int kMaxTables = 6;
  static constexpr std::size_t kMaxSelectorsUsed = 18002;

  Result Fail(std::string text);
  Result ReadTables(BitReader& reader, int alphabetSize, std::uint32_t& selectorsUsed);
  Result Begin(const BlockBits& bits, int level, EndRule rule, BitReader& reader);
  Result DecodeSymbols(BitReader& reader, std::uint64_t end, EndRule rule,
                       std::uint32_t selectorsUsed, int alphabetSize, std::size_t capacity);

  enum class State { Idle, Reading, Finished };

  State state_ = State::Idle;
  bool unsupported_ = false;
  bool ranOutOfBits_ = false;
  std::uint64_t endBit_ = 0;
  std::string error_;
  std::uint32_t storedCrc_ = 0;

  // The byte values in use, in order: the start of the move-to-front list.
  std::array<std::uint8_t, 256> inUse_{};
  std::array<HuffmanTable, kMaxTables> tables_;
  std::unique_ptr<std::uint8_t[]> selectors_;
  // The transform's last column, then the block's bytes before the final run-length stage, in
  // the transform's memory.
  std::size_t columnSize_ = 0;
  std::array<std::uint32_t, 256> counts_{};
  InverseTransform transform_;

  // The final run-length stage: four equal bytes are followed by a count of further copies.
  std::size_t position_ = 0;
  int lastByte_ = -1;       // none yet
  int equalBytes_ = 0;      // how many bytes equal to lastByte_ just came out, up to 4
  std::size_t repeat_ = 0;  // copies of lastByte_ still to come
  SlicedCrc crc_;
};

}  // namespace bzip2
