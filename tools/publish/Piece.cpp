#include "Piece.h"

#include <bzlib.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace publish {
namespace {

// libbz2 asks for the same few buffers (some 7.5 MB at level 9) for every piece. Each thread
// keeps its own, so that the system does not map and clear fresh pages for every block.
class RecycledMemory {
 public:
  RecycledMemory() = default;
  RecycledMemory(const RecycledMemory&) = delete;
  RecycledMemory& operator=(const RecycledMemory&) = delete;
  ~RecycledMemory() {
    for (const Buffer& buffer : buffers_) {
      std::free(buffer.data);
    }
  }

  static void* Allocate(void* opaque, int count, int size) {
    return static_cast<RecycledMemory*>(opaque)->Take(static_cast<std::size_t>(count) *
                                                      static_cast<std::size_t>(size));
  }
  static void Free(void* opaque, void* data) {
    static_cast<RecycledMemory*>(opaque)->GiveBack(data);
  }

 private:
  struct Buffer {
    void* data = nullptr;
    std::size_t size = 0;
    bool inUse = false;
  };

  void* Take(std::size_t size) {
    for (Buffer& buffer : buffers_) {
      if (!buffer.inUse && buffer.size == size) {
        buffer.inUse = true;
        return buffer.data;
      }
    }
    void* data = std::malloc(size);
    if (data == nullptr) {
      return nullptr;  // libbz2 reports it as out of memory
    }
    buffers_.push_back({data, size, true});
    return data;
  }

  void GiveBack(void* data) {
    for (Buffer& buffer : buffers_) {
      if (buffer.data == data) {
        buffer.inUse = false;
      }
    }
  }

  std::vector<Buffer> buffers_;
};

thread_local RecycledMemory memory;

}  // namespace

void CompressPiece(Piece& piece) {
  bz_stream stream{};
  stream.bzalloc = &RecycledMemory::Allocate;
  stream.bzfree = &RecycledMemory::Free;
  stream.opaque = &memory;
  int status = BZ2_bzCompressInit(&stream, 9, 0, 0);
  if (status == BZ_OK) {
    // libbz2's bound for any input, with a little to spare.
    piece.stream.resize(piece.input.size() + piece.input.size() / 100 + 1024);
    stream.next_in = reinterpret_cast<char*>(piece.input.data());
    stream.avail_in = static_cast<unsigned>(piece.input.size());
    stream.next_out = reinterpret_cast<char*>(piece.stream.data());
    stream.avail_out = static_cast<unsigned>(piece.stream.size());
    status = BZ2_bzCompress(&stream, BZ_FINISH);
    piece.stream.resize(piece.stream.size() - stream.avail_out);
    BZ2_bzCompressEnd(&stream);
  }
  if (status != BZ_STREAM_END) {
    piece.failure = "bzip2 failed (code " + std::to_string(status) + ")";
    return;
  }
  piece.block = bzip2::FindSingleBlock(piece.stream);
  if (!piece.block || piece.block->level != 9) {
    piece.block.reset();
    piece.failure =
        "a piece of " + std::to_string(piece.input.size()) +
        " bytes did not become one bzip2 block (a fault of launcher-publish: please report it)";
  }
}

}  // namespace publish
