#include "engine/run/DecodePipeline.h"

#include <bzlib.h>

#include <algorithm>
#include <utility>

#include "bzip2/AnyBlockDecoder.h"
#include "bzip2/Bits.h"
#include "bzip2/Crc.h"

namespace engine {
namespace {

using bzip2::MagicFind;

// A block of a larger output than its stretch keeps is decoded again while it is handed on, in
// pieces of this size.
constexpr std::size_t kPieceBytes = 1u << 20;
// Stretches handed to the workers and not yet taken, per worker.
constexpr std::size_t kStretchesPerWorker = 2;
constexpr std::size_t kMostFindsHeld = 1u << 16;
// A run of small stretches is handed on once it holds this many compressed bytes or stretches.
constexpr std::uint64_t kGroupBytes = 256u << 10;
constexpr std::size_t kMostStretchesPerGroup = 256;
// Received bytes held beyond the position before the caller is asked to wait.
constexpr std::uint64_t kHeldBytesBase = 8u << 20;
constexpr std::uint64_t kHeldBytesPerWorker = 4u << 20;
// Room for what a transfer hands over at once: twice the downloader's 1 MiB receive buffer
// (larger pushes still work, the buffer then grows).
constexpr std::uint64_t kReceivedPieceBytes = 2u << 20;

// The most bits a block of `level` can take; the block decoder refuses longer stretches.
std::uint64_t MaxBlockBits(int level) {
  return bzip2::BlockDecoder::LongestBlockBits(level);
}

std::uint64_t RoundUpToByte(std::uint64_t bit) {
  return (bit + 7) / 8 * 8;
}

}  // namespace

DecodePipeline::DecodePipeline(Options options)
    : options_(std::move(options)),
      workers_(options_.workers, options_.stop),
      inlineDecoder_(std::make_unique<bzip2::AnyBlockDecoder>()) {
  pieceBuffer_.resize(kPieceBytes);
  // Room for the most that is held before the caller waits, a received piece beyond it, and
  // half as much again of bytes already taken, so that making room (in Push) is rare.
  buffer_.reserve(HeldBytesLimit() + HeldBytesLimit() / 2 + kReceivedPieceBytes);
}

DecodePipeline::~DecodePipeline() = default;

void DecodePipeline::Reset() {
  workers_.Forget();
  stretches_.clear();
  jobsInFlight_ = 0;
  buffer_.clear();
  bufferBase_ = 0;
  scanner_ = {};
  finds_.clear();
  findsStretched_ = 0;
  scanLevel_ = 9;
  inputEnded_ = false;
  noMoreStreams_ = false;
  state_ = State::StreamHeader;
  position_ = 0;
  streamStart_ = 0;
  streamEnd_ = 0;
  level_ = 9;
  streamCrc_ = 0;
  piece_ = {};
  taken_.reset();
  troubleByte_ = 0;
  libraryResult_ = 0;
  troubleIsLimit_ = false;
  triedUpTo_ = 0;
}

void DecodePipeline::Push(std::span<const std::uint8_t> bytes) {
  // What was taken makes room first: the held bytes then stay in the room reserved for them, and
  // the buffer is never moved to one twice its size.
  if (buffer_.size() + bytes.size() > buffer_.capacity()) {
    Trim(true);
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  scanned_.clear();
  scanner_.Scan(bytes, scanned_);
  // Marks only guide the workers: the sequence reads each block's end from its decoder. So a
  // stretch dense with marks, as a hostile server could send, is held to a bounded number.
  const std::size_t room = kMostFindsHeld - std::min(kMostFindsHeld, finds_.size());
  finds_.insert(finds_.end(), scanned_.begin(),
                scanned_.begin() + static_cast<std::ptrdiff_t>(std::min(room, scanned_.size())));
  MakeStretches();
}

void DecodePipeline::EndInput() {
  inputEnded_ = true;
}

std::uint64_t DecodePipeline::HeldBytesLimit() const {
  return kHeldBytesBase + kHeldBytesPerWorker * workers_.Count();
}

bool DecodePipeline::OverBudget() const {
  const std::uint64_t held = Pushed() - std::min(Pushed(), position_ / 8);
  return held > HeldBytesLimit();
}

std::uint64_t DecodePipeline::ConsumedOfStream() const {
  if (state_ == State::StreamHeader) {
    return streamEnd_ - streamStart_;
  }
  return position_ / 8 - streamStart_;
}

std::span<const std::uint8_t> DecodePipeline::BytesAtTrouble(std::size_t count) const {
  if (troubleByte_ < bufferBase_ || troubleByte_ >= Pushed()) {
    return {};
  }
  const auto from = static_cast<std::size_t>(troubleByte_ - bufferBase_);
  return std::span(buffer_).subspan(from, std::min(count, buffer_.size() - from));
}

bool DecodePipeline::HasBits(std::uint64_t bit, std::uint64_t count) const {
  return bit + count <= Pushed() * 8;
}

std::uint64_t DecodePipeline::ReadAt(std::uint64_t bit, int count) const {
  return bzip2::ReadBits(
      std::span(buffer_).subspan(static_cast<std::size_t>(bit / 8 - bufferBase_)), bit % 8, count);
}

std::span<const std::uint8_t> DecodePipeline::BytesFrom(std::uint64_t bit,
                                                        std::uint64_t end) const {
  const auto from = static_cast<std::size_t>(bit / 8 - bufferBase_);
  const auto to = static_cast<std::size_t>((end + 7) / 8 - bufferBase_);
  return std::span(buffer_).subspan(from, to - from);
}

std::shared_ptr<BlockStretch> DecodePipeline::NewStretch(std::uint64_t first, std::uint64_t end,
                                                         int level) {
  auto stretch = std::make_shared<BlockStretch>();
  stretch->first = first;
  stretch->end = end;
  stretch->level = level;
  const auto bytes = BytesFrom(first, end);
  stretch->bytes.assign(bytes.begin(), bytes.end());
  return stretch;
}

void DecodePipeline::MakeStretches() {
  const std::size_t limit = kStretchesPerWorker * workers_.Count() + 1;
  // Small stretches go on together: one hand-over for a run of them.
  StretchJob group;
  std::uint64_t groupBytes = 0;
  auto submit = [&](StretchJob job) {
    job.back()->lastOfJob = true;
    ++jobsInFlight_;
    workers_.Submit(std::move(job));
  };
  auto submitGroup = [&] {
    if (!group.empty()) {
      submit(std::exchange(group, {}));
      groupBytes = 0;
    }
  };
  while (findsStretched_ + 1 < finds_.size() && jobsInFlight_ + (group.empty() ? 0 : 1) < limit) {
    const MagicFind find = finds_[findsStretched_];
    const MagicFind next = finds_[findsStretched_ + 1];
    ++findsStretched_;
    if (find.kind != MagicFind::Kind::Block || find.bit < position_) {
      continue;
    }
    // A block right after a stream header says the level of the blocks that follow.
    if (find.bit % 8 == 0 && find.bit / 8 >= bufferBase_ + 4) {
      const std::uint8_t* header = buffer_.data() + (find.bit / 8 - bufferBase_ - 4);
      if (header[0] == 'B' && header[1] == 'Z' && header[2] == 'h' && header[3] >= '1' &&
          header[3] <= '9') {
        scanLevel_ = header[3] - '0';
      }
    }
    const std::uint64_t length = next.bit - find.bit;
    if (length > MaxBlockBits(scanLevel_)) {
      continue;  // no block is that long: decoded in turn, the sequence says what it is
    }
    const bool small = length < options_.smallestHandedOnBytes * 8;
    if (small && !options_.groupSmallStretches) {
      continue;  // decoded in turn
    }
    auto stretch = NewStretch(find.bit, next.bit, scanLevel_);
    stretches_.push_back(stretch);
    if (small) {
      groupBytes += length / 8;
      group.push_back(std::move(stretch));
      if (groupBytes >= kGroupBytes || group.size() >= kMostStretchesPerGroup) {
        submitGroup();
      }
      continue;
    }
    submitGroup();  // first, so that jobs are queued in the order of their stretches
    submit({std::move(stretch)});
  }
  submitGroup();
}

void DecodePipeline::PopStretch() {
  if (stretches_.front()->lastOfJob) {
    --jobsInFlight_;
  }
  stretches_.pop_front();
}

void DecodePipeline::DropFindsBefore(std::uint64_t bit) {
  while (!finds_.empty() && finds_.front().bit < bit) {
    finds_.pop_front();
    findsStretched_ = findsStretched_ > 0 ? findsStretched_ - 1 : 0;
  }
  while (!stretches_.empty() && stretches_.front()->first < bit) {
    PopStretch();
  }
}

void DecodePipeline::Trim(bool beforeGrowing) {
  const std::uint64_t keepFrom = std::max(bufferBase_, position_ / 8 >= 4 ? position_ / 8 - 4 : 0);
  const std::uint64_t dead = keepFrom - bufferBase_;
  if (dead == 0 || (!beforeGrowing && (dead < (1u << 20) || dead < buffer_.size() / 2))) {
    return;
  }
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(dead));
  bufferBase_ = keepFrom;
}

DecodePipeline::Event DecodePipeline::Trouble(Event event, std::uint64_t bit, int libraryResult) {
  troubleByte_ = bit / 8;
  libraryResult_ = libraryResult;
  troubleIsLimit_ = false;
  return event;
}

DecodePipeline::Event DecodePipeline::OverLimit(std::uint64_t bit) {
  Trouble(Event::Damaged, bit, BZ_DATA_ERROR);
  troubleIsLimit_ = true;
  return Event::Damaged;
}

bool DecodePipeline::PastLimit(std::uint64_t endBit) const {
  // The end of stream takes a mark and the stream's CRC, and the stream then ends on a byte.
  return streamLimit_ != 0 &&
         RoundUpToByte(endBit + bzip2::kMagicBits + 32) / 8 - streamStart_ > streamLimit_;
}

std::uint64_t DecodePipeline::LastBlockBit() const {
  const std::uint64_t bound = (streamStart_ + streamLimit_) * 8;
  return bound > bzip2::kMagicBits + 32 ? bound - bzip2::kMagicBits - 32 : 0;
}

DecodePipeline::Event DecodePipeline::Next(Wait wait) {
  piece_ = {};
  taken_.reset();
  if (inputEnded_ || OverBudget()) {
    wait = Wait::UntilDone;
  }
  for (;;) {
    MakeStretches();
    std::optional<Event> event;
    switch (state_) {
      case State::StreamHeader:
        event = AtStreamHeader();
        break;
      case State::BlockOrEnd:
        event = AtBlockOrEnd(wait);
        break;
      case State::StreamingBlock:
        event = StreamPiece();
        break;
    }
    if (event) {
      Trim();
      return *event;
    }
  }
}

std::optional<DecodePipeline::Event> DecodePipeline::AtStreamHeader() {
  const std::uint64_t byte = position_ / 8;
  const std::uint64_t available = Pushed() - byte;
  if (available == 0) {
    return inputEnded_ ? Event::InputEnded : Event::NeedInput;
  }
  if (noMoreStreams_) {
    return Trouble(Event::Surplus, position_, BZ_PARAM_ERROR);
  }
  const std::uint8_t* header = buffer_.data() + (byte - bufferBase_);
  for (std::uint64_t i = 0; i < std::min<std::uint64_t>(available, 4); ++i) {
    const bool fits = i < 3 ? header[i] == "BZh"[i] : header[i] >= '1' && header[i] <= '9';
    if (!fits) {
      return Trouble(Event::NotBzip2, position_, BZ_DATA_ERROR_MAGIC);
    }
  }
  if (available < 4) {
    return inputEnded_ ? Event::InputEnded : Event::NeedInput;
  }
  level_ = header[3] - '0';
  streamCrc_ = 0;
  streamStart_ = byte;
  position_ += bzip2::kStreamHeaderBits;
  triedUpTo_ = 0;
  state_ = State::BlockOrEnd;
  return std::nullopt;
}

std::optional<DecodePipeline::Event> DecodePipeline::AtBlockOrEnd(Wait wait) {
  DropFindsBefore(position_);
  if (!HasBits(position_, bzip2::kMagicBits)) {
    return inputEnded_ ? Event::InputEnded : Event::NeedInput;
  }
  const std::uint64_t magic = ReadAt(position_, bzip2::kMagicBits);
  // What is left of the stream (a block and the end, or the end alone) must fit its bound.
  if (PastLimit(magic == bzip2::kEndOfStreamMagic ? position_ : position_ + bzip2::kMagicBits)) {
    return OverLimit(position_);
  }
  if (magic == bzip2::kEndOfStreamMagic) {
    if (!HasBits(position_, bzip2::kMagicBits + 32)) {
      return inputEnded_ ? Event::InputEnded : Event::NeedInput;
    }
    if (ReadAt(position_ + bzip2::kMagicBits, 32) != streamCrc_) {
      return Trouble(Event::Damaged, position_, BZ_DATA_ERROR);
    }
    position_ = RoundUpToByte(position_ + bzip2::kMagicBits + 32);
    streamEnd_ = position_ / 8;
    state_ = State::StreamHeader;
    return Event::StreamEnd;
  }
  if (magic != bzip2::kBlockMagic) {
    return Trouble(Event::Damaged, position_, BZ_DATA_ERROR);
  }
  // A worker's guess at this block: the stretch from its mark to the next mark.
  const bool stretchHere = !stretches_.empty() && stretches_.front()->first == position_;
  if (!stretchHere) {
    return DecodeHere();
  }
  const std::shared_ptr<BlockStretch> stretch = stretches_.front();
  if (!workers_.Done(*stretch)) {
    if (wait == Wait::IfReady) {
      return Event::NeedInput;
    }
    if (!workers_.WaitFor(*stretch, options_.stop)) {
      return Event::Stopped;
    }
  }
  PopStretch();
  if (stretch->level != level_ || stretch->result != bzip2::Result::End) {
    // Decoded with another stream's level, or cut short by a mark inside the block.
    return DecodeHere();
  }
  return TakeBlock(stretch);
}

std::optional<DecodePipeline::Event> DecodePipeline::TakeBlock(
    const std::shared_ptr<BlockStretch>& stretch) {
  // Nothing of a block that carries its stream past the bound is handed out.
  if (PastLimit(stretch->end)) {
    return OverLimit(stretch->first);
  }
  streamCrc_ = bzip2::CombineStreamCrc(streamCrc_, stretch->crc);
  triedUpTo_ = 0;
  if (stretch->large) {
    streamingBytes_ = std::move(stretch->bytes);
    const std::uint64_t offset = stretch->first % 8;
    inlineDecoder_->Start({streamingBytes_, offset, offset + (stretch->end - stretch->first)},
                          stretch->level);
    streamingFirst_ = stretch->first;
    streamingEnd_ = stretch->end;
    state_ = State::StreamingBlock;
    return std::nullopt;
  }
  position_ = stretch->end;
  taken_ = stretch;
  piece_ = stretch->output;
  return Event::Data;
}

std::optional<DecodePipeline::Event> DecodePipeline::DecodeHere() {
  // The block is decoded here with its end left open: the decoder says where it ends, and a
  // mark must begin there, just as libbz2 reads a stream. A decode that ran out of bits is tried
  // again once the held bits have grown by half, so a long block costs a few decodes at most.
  // A bounded stream is read no further than its bound allows.
  const std::uint64_t longest = streamLimit_ != 0
                                    ? std::min(position_ + MaxBlockBits(level_), LastBlockBit())
                                    : position_ + MaxBlockBits(level_);
  const std::uint64_t limit = std::min(Pushed() * 8, longest);
  const bool final = inputEnded_ || limit == longest;
  if (!final && triedUpTo_ > 0 && limit - position_ < (triedUpTo_ - position_) * 3 / 2) {
    return Event::NeedInput;
  }
  triedUpTo_ = limit;
  // Decoded where the bytes are held; only a block that is handed on in pieces, while more may
  // be pushed, needs its own copy.
  auto stretch = std::make_shared<BlockStretch>();
  stretch->first = position_;
  stretch->end = limit;
  stretch->level = level_;
  stretch->openEnd = true;
  stretch->borrowed = BytesFrom(position_, limit);
  DecodeStretch(*inlineDecoder_, pieceBuffer_, *stretch, options_.stop);
  stretch->borrowed = {};
  if (stretch->stopped) {
    return Event::Stopped;
  }
  if (stretch->large) {
    const auto bytes = BytesFrom(stretch->first, stretch->end);
    stretch->bytes.assign(bytes.begin(), bytes.end());
  }
  if (stretch->result == bzip2::Result::End) {
    if (!HasBits(stretch->end, bzip2::kMagicBits)) {
      // What follows the block is to come.
      return inputEnded_ ? Event::InputEnded : Event::NeedInput;
    }
    const std::uint64_t next = ReadAt(stretch->end, bzip2::kMagicBits);
    if (next != bzip2::kBlockMagic && next != bzip2::kEndOfStreamMagic) {
      return Trouble(Event::Damaged, stretch->end, BZ_DATA_ERROR);
    }
    return TakeBlock(stretch);
  }
  if (stretch->ranOutOfBits && limit < longest) {
    return final ? Event::InputEnded : Event::NeedInput;  // cut short, or more is to come
  }
  if (stretch->ranOutOfBits && streamLimit_ != 0 && longest == LastBlockBit()) {
    return OverLimit(position_);  // the block goes on past the stream's bound
  }
  return Trouble(Event::Damaged, position_, stretch->libraryResult);
}

std::optional<DecodePipeline::Event> DecodePipeline::StreamPiece() {
  std::size_t produced = 0;
  const bzip2::Result result = inlineDecoder_->Read(pieceBuffer_, produced);
  if (result == bzip2::Result::Error) {
    // The same bits decoded whole a moment ago; only a fault of the machine gets here.
    state_ = State::BlockOrEnd;
    return Trouble(Event::Damaged, streamingFirst_, inlineDecoder_->LibraryResult());
  }
  if (result == bzip2::Result::End) {
    state_ = State::BlockOrEnd;
    position_ = streamingEnd_;
    streamingBytes_ = {};
  }
  if (produced > 0) {
    piece_ = std::span(pieceBuffer_).first(produced);
    return Event::Data;
  }
  return std::nullopt;
}

}  // namespace engine
