#include "engine/run/BlockWorkers.h"

#include <algorithm>
#include <utility>

#include "bzip2/AnyBlockDecoder.h"
#include "bzip2/Bits.h"

namespace engine {
namespace {

constexpr std::size_t kScratchBytes = 1u << 20;
// The output a job of many small stretches keeps in all: past it, a stretch's output is only
// checked and decoded again when its turn comes, so that a job's memory stays bounded whatever
// the blocks hold.
constexpr std::size_t kKeptOutputBytesPerJob = 1u << 20;
static_assert(kKeptOutputBytesPerJob <= BlockStretch::kKeptOutputBytes);

}  // namespace

void DecodeStretch(bzip2::AnyBlockDecoder& decoder, std::span<std::uint8_t> scratch,
                   BlockStretch& stretch, std::stop_token stop, std::size_t keepAtMost) {
  const bzip2::BlockBits bits = stretch.Bits();
  std::vector<std::uint8_t>& output = stretch.output;
  stretch.crc =
      static_cast<std::uint32_t>(bzip2::ReadBits(bits.bytes, bits.first + bzip2::kMagicBits, 32));
  output.clear();
  stretch.large = false;
  stretch.stopped = false;
  // Starting a block already undoes its whole transform: a stopped run skips that too, or a job
  // of many blocks would hold the stop up by one transform per block.
  if (stop.stop_requested()) {
    stretch.stopped = true;
    stretch.result = bzip2::Result::Error;
    stretch.libraryResult = 0;
    stretch.ranOutOfBits = false;
    return;
  }
  bzip2::Result result = decoder.Start(bits, stretch.level,
                                       stretch.openEnd ? bzip2::AnyBlockDecoder::EndRule::AtMost
                                                       : bzip2::AnyBlockDecoder::EndRule::Exact);
  if (result == bzip2::Result::Ok && stretch.openEnd) {
    stretch.end = stretch.first + (decoder.EndBit() - bits.first);
  }
  while (result == bzip2::Result::Ok) {
    if (stop.stop_requested()) {
      stretch.stopped = true;
      result = bzip2::Result::Error;
      break;
    }
    std::size_t produced = 0;
    result = decoder.Read(scratch, produced);
    if (stretch.large) {
      continue;  // read on only to know that the block is whole
    }
    if (output.size() + produced > keepAtMost) {
      stretch.large = true;
      output = {};
      continue;
    }
    output.insert(output.end(), scratch.begin(),
                  scratch.begin() + static_cast<std::ptrdiff_t>(produced));
  }
  stretch.result = result;
  stretch.libraryResult = decoder.LibraryResult();
  stretch.ranOutOfBits = decoder.RanOutOfBits();
  if (result != bzip2::Result::End) {
    output = {};
    stretch.large = false;
  }
}

BlockWorkers::BlockWorkers(unsigned count, std::stop_token runStop)
    : haltOnRunStop_(std::move(runStop), Halt{&halt_}) {
  if (count == 0) {
    count = std::max(1u, std::thread::hardware_concurrency());
  }
  for (unsigned i = 0; i < count; ++i) {
    threads_.emplace_back([this] { Work(); });
  }
}

BlockWorkers::~BlockWorkers() {
  halt_.request_stop();
  work_.notify_all();
  threads_.clear();  // joins
}

void BlockWorkers::Submit(StretchJob job) {
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
  }
  work_.notify_one();
}

void BlockWorkers::Forget() {
  const std::lock_guard lock(mutex_);
  queue_.clear();
}

bool BlockWorkers::Done(const BlockStretch& stretch) {
  const std::lock_guard lock(mutex_);
  return stretch.done;
}

bool BlockWorkers::WaitFor(const BlockStretch& stretch, std::stop_token stop) {
  std::unique_lock lock(mutex_);
  return done_.wait(lock, stop, [&] { return stretch.done; });
}

void BlockWorkers::Work() {
  const std::stop_token stop = halt_.get_token();
  bzip2::AnyBlockDecoder decoder;
  std::vector<std::uint8_t> scratch(kScratchBytes);
  for (;;) {
    StretchJob job;
    {
      std::unique_lock lock(mutex_);
      if (!work_.wait(lock, stop, [&] { return !queue_.empty(); })) {
        return;
      }
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    std::size_t kept = 0;
    for (const auto& stretch : job) {
      DecodeStretch(
          decoder, scratch, *stretch, stop,
          job.size() == 1 ? BlockStretch::kKeptOutputBytes : kKeptOutputBytesPerJob - kept);
      kept += stretch->output.size();
    }
    {
      const std::lock_guard lock(mutex_);
      for (const auto& stretch : job) {
        stretch->done = true;
      }
    }
    done_.notify_all();
  }
}

}  // namespace engine
