/*
 * Shares compression work between threads through one queue, one mutex and one condition variable.
 * An owner calls TryReserve, then Submit, then HelpUntilCompressed, and finally Release, which
 * alone gives the place back. The waits here have different conditions, so changes wake all
 * waiters and each checks again for itself.
 */
#include "CompressionPool.h"

#include <algorithm>

namespace publish {

// A capacity of zero would make TryReserve fail forever, so at least one piece is allowed.
CompressionPool::CompressionPool(std::size_t piecesInFlight, std::atomic<std::uint64_t>& progress)
    : capacity_(std::max<std::size_t>(1, piecesInFlight)), progress_(progress) {}

bool CompressionPool::TryReserve() {
  std::lock_guard lock(mutex_);
  if (inFlight_ >= capacity_) {
    return false;
  }
  ++inFlight_;
  return true;
}

void CompressionPool::Submit(std::shared_ptr<Piece> piece) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(piece));
  }
  changed_.notify_all();
}

void CompressionPool::Release(const std::shared_ptr<Piece>& piece) {
  {
    std::lock_guard lock(mutex_);
    std::erase(queue_, piece);  // a dropped piece that nobody started
    --inFlight_;
  }
  changed_.notify_all();
}

// Needs the lock held and a queue that is not empty, and returns with the lock held again. The
// local pointer keeps the piece alive if its owner releases it meanwhile.
void CompressionPool::Run(std::unique_lock<std::mutex>& lock) {
  const std::shared_ptr<Piece> piece = std::move(queue_.front());
  queue_.pop_front();
  lock.unlock();
  CompressPiece(*piece);
  const std::size_t size = piece->input.size();
  std::vector<std::uint8_t>().swap(piece->input);  // the owner needs only the block
  progress_ += size;
  lock.lock();
  piece->compressed = true;
  changed_.notify_all();
}

void CompressionPool::HelpUntilCompressed(const Piece& piece) {
  std::unique_lock lock(mutex_);
  while (!piece.compressed) {
    if (!queue_.empty()) {
      Run(lock);
    } else {
      changed_.wait(lock);
    }
  }
}

void CompressionPool::HelpUntilRoom() {
  std::unique_lock lock(mutex_);
  if (!queue_.empty()) {
    Run(lock);
    return;
  }
  // Also wakes for new work, so it can return without room; callers must try to reserve again.
  changed_.wait(lock, [&] { return inFlight_ < capacity_ || !queue_.empty(); });
  if (!queue_.empty()) {
    Run(lock);
  }
}

bool CompressionPool::RunOne() {
  std::unique_lock lock(mutex_);
  if (queue_.empty()) {
    return false;
  }
  Run(lock);
  return true;
}

void CompressionPool::HelpUntilClosed() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!queue_.empty()) {
      Run(lock);
    } else if (closed_) {
      return;
    } else {
      changed_.wait(lock);
    }
  }
}

void CompressionPool::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

}  // namespace publish
