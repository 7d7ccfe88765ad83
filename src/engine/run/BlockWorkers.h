#pragma once
// The decode pipeline's workers: one thread per core, each with its own block decoder, taking
// stretches of a stream in the order they were handed over and decoding each as one block.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <stop_token>
#include <thread>
#include <vector>

#include "bzip2/Result.h"
#include "bzip2/SingleBlock.h"

namespace bzip2 {
class AnyBlockDecoder;
}

namespace engine {

// A stretch of a stream that may be one block, and what decoding it gave.
struct BlockStretch {
  // A block's output is kept whole up to this size; a larger one is only checked.
  static constexpr std::size_t kKeptOutputBytes = 4u << 20;

  std::uint64_t first = 0;  // bits, counted from the first byte of the answer
  std::uint64_t end = 0;
  int level = 9;
  bool openEnd = false;             // `end` is only where the block may end; the decode sets it
  std::vector<std::uint8_t> bytes;  // from the byte holding `first` to the one holding `end - 1`
  // Or those bytes held by the caller, for a decode on the caller's own thread: no copy.
  std::span<const std::uint8_t> borrowed;

  // What the decode gave, once `done` (which only BlockWorkers reads and writes, under its lock).
  bool done = false;
  bzip2::Result result = bzip2::Result::Error;
  int libraryResult = 0;
  std::uint32_t crc = 0;  // the block's stored CRC
  bool ranOutOfBits = false;
  bool stopped = false;    // the decode was given up because the run was stopped
  bool large = false;      // the output passed what may be kept and was not kept
  bool lastOfJob = false;  // the last stretch of what a worker takes at once
  std::vector<std::uint8_t> output;

  bzip2::BlockBits Bits() const {
    const std::uint64_t offset = first % 8;
    return {borrowed.empty() ? std::span<const std::uint8_t>(bytes) : borrowed, offset,
            offset + (end - first)};
  }
};

// Decodes the whole stretch: the result, the block's CRC and (when at most `keepAtMost` bytes)
// its output. `scratch` is the decoder's output buffer. A block can stand for tens of megabytes,
// so `stop` is looked at after every scratch-full.
void DecodeStretch(bzip2::AnyBlockDecoder& decoder, std::span<std::uint8_t> scratch,
                   BlockStretch& stretch, std::stop_token stop,
                   std::size_t keepAtMost = BlockStretch::kKeptOutputBytes);

// What a worker takes at once: one stretch, or a run of small ones (the blocks of a batch of
// small files), so that handing over costs once per run and not once per block.
using StretchJob = std::vector<std::shared_ptr<BlockStretch>>;

class BlockWorkers {
 public:
  // count 0: one per core. A stop of `runStop` also breaks off the blocks being decoded.
  BlockWorkers(unsigned count, std::stop_token runStop);
  ~BlockWorkers();
  BlockWorkers(const BlockWorkers&) = delete;
  BlockWorkers& operator=(const BlockWorkers&) = delete;

  std::size_t Count() const { return threads_.size(); }
  // The job's stretches are all marked done together, when the last one is decoded.
  void Submit(StretchJob job);
  // Drops the stretches no worker has begun.
  void Forget();
  bool Done(const BlockStretch& stretch);
  // Waits until the stretch is decoded; false when `stop` came first.
  bool WaitFor(const BlockStretch& stretch, std::stop_token stop);

 private:
  struct Halt {
    std::stop_source* halt;
    void operator()() const { halt->request_stop(); }
  };

  void Work();

  std::stop_source halt_;
  std::stop_callback<Halt> haltOnRunStop_;
  std::mutex mutex_;
  std::condition_variable_any work_;
  std::condition_variable_any done_;
  std::deque<StretchJob> queue_;
  std::vector<std::jthread> threads_;
};

}  // namespace engine
