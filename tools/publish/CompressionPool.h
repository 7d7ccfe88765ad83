#pragma once
// The pieces of files waiting to be compressed, shared by every publishing thread. A file's
// owner reads its pieces and writes their blocks in order; any thread with nothing better to do
// compresses a piece, so one big file keeps every core busy. The number of pieces in flight is
// bounded, which bounds the memory they take.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "Piece.h"

namespace publish {

class CompressionPool {
 public:
  // `progress` counts the input bytes of every piece compressed.
  CompressionPool(std::size_t piecesInFlight, std::atomic<std::uint64_t>& progress);

  // Counts one more piece in flight when there is room for it; an owner reserves before it
  // reads the piece, and releases what it does not submit.
  bool TryReserve();
  void Submit(std::shared_ptr<Piece> piece);
  // The owner is done with a piece it reserved (written, dropped or never submitted).
  void Release(const std::shared_ptr<Piece>& piece);

  // Compresses queued pieces of any file, or waits, until `piece` is compressed.
  void HelpUntilCompressed(const Piece& piece);
  // Compresses one queued piece, or waits until there is room for another piece.
  void HelpUntilRoom();

  // Compresses one queued piece, if there is one.
  bool RunOne();
  // Compresses queued pieces until Close() and the queue is empty.
  void HelpUntilClosed();
  void Close();

 private:
  // Takes the oldest queued piece, compresses it without the lock and marks it done.
  void Run(std::unique_lock<std::mutex>& lock);

  const std::size_t capacity_;
  std::atomic<std::uint64_t>& progress_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<Piece>> queue_;
  std::size_t inFlight_ = 0;
  bool closed_ = false;
};

}  // namespace publish
