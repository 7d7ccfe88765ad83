/*
 * Runs libbz2 piece by piece over a one-block stream built in memory. Start assembles the bytes
 * and opens the decoder on them, Read pulls output until the caller's buffer is full or the stream
 * ends, and End frees the library's state. running_ says whether the decoder is open; result_
 * outlives it, so a later Read can still tell a finished block from a failed one.
 */
#include "bzip2/WrappedBlockDecoder.h"

#include "bzip2/BitWriter.h"
#include "bzip2/Bits.h"

namespace bzip2 {

WrappedBlockDecoder::~WrappedBlockDecoder() {
  End();
}

void WrappedBlockDecoder::End() {
  if (running_) {
    BZ2_bzDecompressEnd(&decoder_);
    running_ = false;
  }
}

Result WrappedBlockDecoder::Start(const BlockBits& bits, int level) {
  End();
  BitWriter out;
  for (const char c : {'B', 'Z', 'h'}) {
    out.Write(static_cast<std::uint8_t>(c), 8);
  }
  out.Write(static_cast<std::uint64_t>('0' + level), 8);
  out.Append(bits.bytes, bits.first, bits.end);
  out.Write(kEndOfStreamMagic, kMagicBits);
  // The stream of one block has that block's CRC as its own (0 rotated, then xor).
  const std::uint64_t blockCrc =
      bits.end - bits.first >= 80 ? ReadBits(bits.bytes, bits.first + kMagicBits, 32) : 0;
  // Magic and CRC take 48 + 32 = 80 bits; a shorter block has no whole CRC to read and gets 0.
  out.Write(blockCrc, 32);
  out.PadToByte();
  stream_ = out.TakeWholeBytes();
  decoder_ = {};
  if (BZ2_bzDecompressInit(&decoder_, 0, 0) != BZ_OK) {
    result_ = BZ_MEM_ERROR;
    return Result::Error;
  }
  running_ = true;
  // libbz2 reads straight from stream_, so the vector must not change while the decoder is open.
  decoder_.next_in = reinterpret_cast<char*>(stream_.data());
  decoder_.avail_in = static_cast<unsigned>(stream_.size());
  result_ = BZ_OK;
  return Result::Ok;
}

Result WrappedBlockDecoder::Read(std::span<std::uint8_t> out, std::size_t& produced) {
  produced = 0;
  if (!running_) {
    return result_ == BZ_STREAM_END ? Result::End : Result::Error;
  }
  while (produced < out.size()) {
    decoder_.next_out = reinterpret_cast<char*>(out.data() + produced);
    decoder_.avail_out = static_cast<unsigned>(out.size() - produced);
    result_ = BZ2_bzDecompress(&decoder_);
    produced = out.size() - decoder_.avail_out;
    if (result_ == BZ_STREAM_END) {
      const bool whole = decoder_.avail_in == 0;
      End();
      if (!whole) {
        result_ = BZ_DATA_ERROR;
        return Result::Error;
      }
      return Result::End;
    }
    if (result_ != BZ_OK) {
      End();
      return Result::Error;
    }
    if (decoder_.avail_in == 0 && decoder_.avail_out > 0) {
      // Every bit was taken and the stream has not ended: the block was cut short.
      End();
      result_ = BZ_DATA_ERROR;
      return Result::Error;
    }
  }
  // A buffer filled exactly by the last byte may give Ok; the next call then brings End with
  // nothing produced.
  return Result::Ok;
}

}  // namespace bzip2
