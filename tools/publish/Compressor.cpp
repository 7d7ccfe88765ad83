#include "Compressor.h"

#include <bzlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "PublishError.h"

namespace publish {
namespace {

constexpr std::size_t kChunk = 1 << 20;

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

struct Bzip2Compressor {
  bz_stream stream{};
  explicit Bzip2Compressor(const std::filesystem::path& target) {
    if (BZ2_bzCompressInit(&stream, 9, 0, 0) != BZ_OK) {
      throw PublishError("cannot start bzip2 for " + target.string() + ": out of memory");
    }
  }
  ~Bzip2Compressor() { BZ2_bzCompressEnd(&stream); }
};

}  // namespace

engine::Md5Digest HashFile(const std::filesystem::path& source,
                           std::atomic<std::uint64_t>& progress) {
  Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.Get() < 0) {
    Fail("cannot open", source, errno);
  }
  engine::Md5 md5;
  std::vector<std::uint8_t> buffer(kChunk);
  while (const std::size_t got = ReadChunk(in.Get(), buffer, source)) {
    md5.Update(std::span(buffer.data(), got));
    progress += got;
  }
  return md5.Final();
}

CompressResult CompressFile(const std::filesystem::path& source,
                            const std::filesystem::path& target,
                            std::atomic<std::uint64_t>& progress) {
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
  const std::filesystem::path temporary = target.string() + kTemporarySuffix;
  Descriptor out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (out.Get() < 0) {
    Fail("cannot create", temporary, errno);
  }
  try {
    CompressResult result;
    engine::Md5 md5;
    Bzip2Compressor bz(target);
    std::vector<std::uint8_t> input(kChunk);
    std::vector<char> output(kChunk);
    auto drain = [&](int action) {
      int status = BZ_OK;
      do {
        bz.stream.next_out = output.data();
        bz.stream.avail_out = static_cast<unsigned>(output.size());
        status = BZ2_bzCompress(&bz.stream, action);
        if (status < 0) {
          throw PublishError("bzip2 failed on " + source.string() + " (code " +
                             std::to_string(status) + ")");
        }
        const std::size_t produced = output.size() - bz.stream.avail_out;
        WriteAll(out.Get(), output.data(), produced, temporary);
        result.bytesOut += produced;
      } while (action == BZ_FINISH ? status != BZ_STREAM_END : bz.stream.avail_in > 0);
    };
    while (const std::size_t got = ReadChunk(in.Get(), input, source)) {
      md5.Update(std::span(input.data(), got));
      result.bytesIn += got;
      progress += got;
      bz.stream.next_in = reinterpret_cast<char*>(input.data());
      bz.stream.avail_in = static_cast<unsigned>(got);
      drain(BZ_RUN);
    }
    drain(BZ_FINISH);
    if (::close(out.Release()) != 0) {
      Fail("cannot write", temporary, errno);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
      Fail("cannot rename into place", target, errno);
    }
    result.contentHash = md5.Final();
    return result;
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
}

}  // namespace publish
