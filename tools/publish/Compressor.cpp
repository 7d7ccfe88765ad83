/*
 * Hashes a file and, in CompressFile, also compresses it with several pieces under way at once.
 * PieceReader cuts and hashes the input, the pool compresses the pieces, and the file's own thread
 * appends their blocks in reading order. Each round of the main loop reads ahead as far as the
 * pool allows, then waits for the oldest piece, helping with queued work meanwhile. Descriptor and
 * PiecesInFlight give back what they hold when an exception ends the work midway.
 */
#include "Compressor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "BlockCutter.h"
#include "PublishError.h"
#include "bzip2/StreamJoiner.h"

namespace publish {
namespace {

constexpr std::size_t kChunk = 1 << 20;

// Owns one file descriptor and closes it on every way out of the scope; a negative value means
// there is nothing to close.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

[[noreturn]] void Fail(const std::string& what, const std::filesystem::path& file, int code) {
  throw PublishError(what + " " + file.string() + ": " + std::strerror(code));
}

// Reads up to one chunk; 0 at the end of the file.
std::size_t ReadChunk(int fd, std::vector<std::uint8_t>& buffer,
                      const std::filesystem::path& source) {
  // A read interrupted by a signal before it got any data fails with EINTR and is simply repeated.
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got >= 0) {
      return static_cast<std::size_t>(got);
    }
    if (errno != EINTR) {
      Fail("cannot read", source, errno);
    }
  }
}

// One write may take fewer bytes than it was given, so the loop moves on by what was accepted
// until nothing is left.
void WriteAll(int fd, const char* data, std::size_t size, const std::filesystem::path& target) {
  while (size > 0) {
    const ssize_t wrote = ::write(fd, data, size);
    if (wrote < 0) {
      if (errno == EINTR) {
        continue;
      }
      Fail("cannot write", target, errno);
    }
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
}

// Both digests of a file, fed in the same pass over its bytes.
class DigestsInProgress {
 public:
  void Update(std::span<const std::uint8_t> bytes) {
    md5_.Update(bytes);
    sha256_.Update(bytes);
    bytes_ += bytes.size();
  }
  ContentDigests Final() { return ContentDigests{md5_.Final(), sha256_.Final(), bytes_}; }

 private:
  engine::Md5 md5_;
  engine::Sha256 sha256_;
  std::uint64_t bytes_ = 0;
};

// Reads a file in pieces that are one block each, hashing every byte.
class PieceReader {
 public:
  // Keeps a reference to the path, which must outlive the reader.
  PieceReader(int fd, const std::filesystem::path& source) : fd_(fd), source_(source) {}

  // The next piece; empty at the end of the file.
  std::vector<std::uint8_t> Next() {
    std::vector<std::uint8_t> piece;
    piece.reserve(BlockCutter::kBlockCapacity);  // most pieces are about that long
    for (;;) {
      // The unread part points into the buffer, so the buffer is refilled only once that part is
      // used up. At the end of the file the last, shorter piece is returned; the call after that
      // finds no data and returns an empty one.
      if (unread_.empty()) {
        const std::size_t got = ReadChunk(fd_, buffer_, source_);
        if (got == 0) {
          return piece;
        }
        digests_.Update(std::span(buffer_.data(), got));
        bytesIn_ += got;
        unread_ = std::span(buffer_.data(), got);
      }
      const std::size_t fits = cutter_.Fit(unread_);
      piece.insert(piece.end(), unread_.begin(),
                   unread_.begin() + static_cast<std::ptrdiff_t>(fits));
      // Bytes left over show that the piece is full. In a file without runs, the first chunk of
      // 1,048,576 bytes gives a piece of 899,981, and the other 148,595 begin the next piece. A
      // piece that fills up exactly at the end of a chunk is noticed on the next chunk, of which
      // it takes nothing.
      const bool full = fits < unread_.size();
      unread_ = unread_.subspan(fits);
      if (full) {
        cutter_.NextPiece();
        return piece;
      }
    }
  }

  ContentDigests Digests() { return digests_.Final(); }
  std::uint64_t BytesIn() const { return bytesIn_; }

 private:
  int fd_;
  const std::filesystem::path& source_;
  std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(kChunk);
  std::span<const std::uint8_t> unread_;
  BlockCutter cutter_;
  DigestsInProgress digests_;
  std::uint64_t bytesIn_ = 0;
};

// The pieces of one file that are in flight, oldest first; whatever is left when the file fails
// goes back to the pool.
class PiecesInFlight {
 public:
  explicit PiecesInFlight(CompressionPool& pool) : pool_(pool) {}
  // Without this, a file that fails would keep its reservations and leave less room, or none, for
  // other files.
  ~PiecesInFlight() {
    for (const auto& piece : pieces_) {
      pool_.Release(piece);
    }
  }
  PiecesInFlight(const PiecesInFlight&) = delete;
  PiecesInFlight& operator=(const PiecesInFlight&) = delete;

  std::deque<std::shared_ptr<Piece>>& Pieces() { return pieces_; }

 private:
  CompressionPool& pool_;
  std::deque<std::shared_ptr<Piece>> pieces_;
};

}  // namespace

ContentDigests HashFile(const std::filesystem::path& source, std::atomic<std::uint64_t>& progress) {
  Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.Get() < 0) {
    Fail("cannot open", source, errno);
  }
  DigestsInProgress digests;
  std::vector<std::uint8_t> buffer(kChunk);
  while (const std::size_t got = ReadChunk(in.Get(), buffer, source)) {
    digests.Update(std::span(buffer.data(), got));
    progress += got;
  }
  return digests.Final();
}

CompressResult CompressFile(const std::filesystem::path& source,
                            const std::filesystem::path& target, CompressionPool& pool) {
  Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.Get() < 0) {
    Fail("cannot open", source, errno);
  }
  std::error_code error;
  std::filesystem::create_directories(target.parent_path(), error);
  if (error) {
    throw PublishError("cannot create folder " + target.parent_path().string() + ": " +
                       error.message());
  }
  // The temporary file lies in the target's folder, so the rename stays within one folder and
  // replaces the target in a single step.
  const std::filesystem::path temporary = target.string() + kTemporarySuffix;
  Descriptor out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (out.Get() < 0) {
    Fail("cannot create", temporary, errno);
  }
  try {
    PieceReader reader(in.Get(), source);
    PiecesInFlight inFlight(pool);
    auto& pieces = inFlight.Pieces();
    bzip2::StreamJoiner joiner(9);
    CompressResult result;
    auto write = [&](const std::vector<std::uint8_t>& bytes) {
      WriteAll(out.Get(), reinterpret_cast<const char*>(bytes.data()), bytes.size(), temporary);
      result.bytesOut += bytes.size();
    };
    bool endOfFile = false;
    for (;;) {
      // Read ahead while the pool has room, so that idle threads find pieces to compress.
      while (!endOfFile && pool.TryReserve()) {
        auto piece = std::make_shared<Piece>();
        pieces.push_back(piece);  // released with the others if reading fails
        piece->input = reader.Next();
        // The reservation was made before the end of the file was known. The empty piece leaves
        // the deque before its release, or the destructor could release it a second time.
        if (piece->input.empty()) {
          pieces.pop_back();
          pool.Release(piece);
          endOfFile = true;
        } else {
          pool.Submit(std::move(piece));
        }
      }
      if (pieces.empty()) {
        if (endOfFile) {
          break;
        }
        // This file holds no piece and got no reservation, so other files fill the pool. Helping
        // them frees room sooner than waiting idly.
        pool.HelpUntilRoom();
        continue;
      }
      // This copy keeps the piece alive after it leaves the deque, as Release still needs it.
      const std::shared_ptr<Piece> oldest = pieces.front();
      pool.HelpUntilCompressed(*oldest);
      if (!oldest->block) {
        throw PublishError("cannot compress " + source.string() + ": " + oldest->failure);
      }
      joiner.Append(oldest->block->Bits(), oldest->block->crc);
      pieces.pop_front();
      pool.Release(oldest);
      write(joiner.TakeBytes());
    }
    write(joiner.Finish());
    result.bytesIn = reader.BytesIn();
    result.content = reader.Digests();
    // Closing can report a write error that came late, so its result is checked before the rename.
    // The descriptor is released first so that the destructor does not close it again.
    if (::close(out.Release()) != 0) {
      Fail("cannot write", temporary, errno);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
      Fail("cannot rename into place", target, errno);
    }
    return result;
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
}

}  // namespace publish
