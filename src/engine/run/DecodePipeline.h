#pragma once
// Decodes the bzip2 streams of a response on every core. The received bytes are scanned for the
// marks where blocks may begin; each stretch between two marks goes to a pool of workers that
// decode it as a block of its own; the results are taken in order, and only a block that begins
// where the one before it ended counts. A stretch that does not decode was cut short by a mark
// that occurred by chance inside the block: the block is then decoded again in turn with its
// end left open, up to the longest a block can be, and its decoder says where it ends; a mark
// must begin there. An end-of-stream mark counts only when the stream's CRC follows it. So a
// mark inside compressed data can cost time, never a wrong byte.
//
// The caller pushes what arrives and takes events in order: decoded pieces, stream ends, and
// what went wrong. Memory stays bounded whatever the input: the bytes held wait for the workers,
// a block's output is handed on in pieces, and a block of a larger output than a piece is
// decoded again while it is handed on.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

#include "bzip2/MagicScanner.h"
#include "engine/run/BlockWorkers.h"

namespace bzip2 {
class AnyBlockDecoder;
}

namespace engine {

class DecodePipeline {
 public:
  enum class Event {
    NeedInput,   // all that can be decoded of the input so far was handed out
    Data,        // Piece() holds the next decoded bytes of the current stream
    StreamEnd,   // the current stream ended and its CRC matched
    NotBzip2,    // where a stream should begin, something else does
    Damaged,     // a stream is damaged; LibraryResult() says how, as libbz2 would
    Surplus,     // bytes follow the last stream that was expected
    InputEnded,  // after EndInput: everything was handed out (InsideStream() says where)
    Stopped,     // the stop token was set while waiting or decoding
  };
  enum class Wait { IfReady, UntilDone };

  struct Options {
    unsigned workers = 0;  // 0: one per core
    std::stop_token stop;
    // A stretch shorter than this is too short to be handed on by itself (a batch of small
    // files is thousands of them): it goes in a run of such stretches, or, without grouping,
    // is decoded by the caller when its turn comes.
    std::uint64_t smallestHandedOnBytes = 16u << 10;
    bool groupSmallStretches = true;
  };

  explicit DecodePipeline(Options options);
  ~DecodePipeline();
  DecodePipeline(const DecodePipeline&) = delete;
  DecodePipeline& operator=(const DecodePipeline&) = delete;

  // Takes (copies) the next received bytes.
  void Push(std::span<const std::uint8_t> bytes);
  // No more bytes come for this response.
  void EndInput();
  // The stream under way is the last one wanted: a byte after it is surplus.
  void ExpectNoMoreStreams() { noMoreStreams_ = true; }
  // The stream under way, or the next one to begin, takes at most `bytes` compressed bytes (0:
  // no bound). One that has not ended within them is damaged: no block that would carry it
  // past is handed out, and no more of it is read than the bound. Kept across Reset, since the
  // caller sets it for the file it expects, not for one response.
  void LimitStream(std::uint64_t bytes) { streamLimit_ = bytes; }
  // The last trouble was a stream running past its bound (reported as Damaged).
  bool TroubleIsLimit() const { return troubleIsLimit_; }
  // Forgets everything pushed and starts afresh, expecting a stream's beginning.
  void Reset();

  // The next event in order. IfReady returns NeedInput rather than wait for a worker, unless
  // more is held than the memory bound allows; after EndInput it always waits.
  Event Next(Wait wait = Wait::IfReady);
  std::span<const std::uint8_t> Piece() const { return piece_; }

  // Whether the last event left a stream begun and not ended (a part of a header counts).
  bool InsideStream() const { return state_ != State::StreamHeader || Pushed() > position_ / 8; }
  // Compressed bytes of the current (or just ended) stream taken so far.
  std::uint64_t ConsumedOfStream() const;
  // Bytes pushed since the last Reset, and where the last event's trouble lies among them.
  std::uint64_t Pushed() const { return bufferBase_ + buffer_.size(); }
  std::uint64_t TroubleOffset() const { return troubleByte_; }
  // Up to `count` of the bytes pushed from the trouble on, for an error report.
  std::span<const std::uint8_t> BytesAtTrouble(std::size_t count) const;
  int LibraryResult() const { return libraryResult_; }
  // More is held than the bound allows: the caller should wait for the workers.
  bool OverBudget() const;

 private:
  enum class State { StreamHeader, BlockOrEnd, StreamingBlock };

  void MakeStretches();
  void PopStretch();
  // The received bytes held beyond the position before the caller is asked to wait.
  std::uint64_t HeldBytesLimit() const;
  std::shared_ptr<BlockStretch> NewStretch(std::uint64_t first, std::uint64_t end, int level);
  // Each step either gives the next event or moves the position and gives nothing.
  std::optional<Event> AtStreamHeader();
  std::optional<Event> AtBlockOrEnd(Wait wait);
  std::optional<Event> TakeBlock(const std::shared_ptr<BlockStretch>& stretch);
  std::optional<Event> DecodeHere();
  std::optional<Event> StreamPiece();
  Event Trouble(Event event, std::uint64_t bit, int libraryResult);
  // A stream that still needs the bits up to `endBit` (and an end of stream after them) would
  // take more bytes than its bound.
  bool PastLimit(std::uint64_t endBit) const;
  Event OverLimit(std::uint64_t bit);  // Damaged, at `bit`, by the bound
  // The bit where the bound leaves no room for anything but the end of stream.
  std::uint64_t LastBlockBit() const;
  void DropFindsBefore(std::uint64_t bit);
  // Drops the bytes before the position; unless the buffer must grow, only when that is a lot.
  void Trim(bool beforeGrowing = false);
  bool HasBits(std::uint64_t bit, std::uint64_t count) const;
  std::uint64_t ReadAt(std::uint64_t bit, int count) const;
  std::span<const std::uint8_t> BytesFrom(std::uint64_t bit, std::uint64_t end) const;

  Options options_;
  BlockWorkers workers_;
  std::deque<std::shared_ptr<BlockStretch>> stretches_;  // in order of position, not yet taken
  std::size_t jobsInFlight_ = 0;                         // jobs of stretches_ handed on

  // The bytes from the first one still needed; bufferBase_ is the offset of buffer_[0].
  std::vector<std::uint8_t> buffer_;
  std::uint64_t bufferBase_ = 0;
  bzip2::MagicScanner scanner_;
  std::vector<bzip2::MagicFind> scanned_;  // scratch for the scanner
  std::deque<bzip2::MagicFind> finds_;     // from the position on
  std::size_t findsStretched_ = 0;         // finds_[0..n) already begin a stretch or are ends
  int scanLevel_ = 9;                      // the level of the latest stream header seen ahead

  bool inputEnded_ = false;
  bool noMoreStreams_ = false;
  State state_ = State::StreamHeader;
  std::uint64_t position_ = 0;     // the bit where the next header, block or end begins
  std::uint64_t streamStart_ = 0;  // the byte where the current stream began
  std::uint64_t streamEnd_ = 0;    // the byte after the last stream's end, when it ended
  int level_ = 9;
  std::uint32_t streamCrc_ = 0;
  std::span<const std::uint8_t> piece_;
  std::shared_ptr<BlockStretch> taken_;  // the stretch whose output piece_ shows
  // A block of a large output, decoded again while it is handed on.
  std::vector<std::uint8_t> streamingBytes_;
  std::uint64_t streamingEnd_ = 0;
  std::vector<std::uint8_t> pieceBuffer_;
  std::uint64_t streamingFirst_ = 0;
  // How far the last decode at the position reached when it ran out of bits (0: none yet).
  std::uint64_t triedUpTo_ = 0;
  // Decodes on the caller's thread: blocks decoded in turn, and blocks of a large output.
  std::unique_ptr<bzip2::AnyBlockDecoder> inlineDecoder_;
  std::uint64_t troubleByte_ = 0;
  int libraryResult_ = 0;
  bool troubleIsLimit_ = false;
  std::uint64_t streamLimit_ = 0;  // see LimitStream
};

}  // namespace engine
