/*
 * Unpacks a bzip2 stream in memory through libbz2 and computes MD5 digests as hex text; the two
 * functions share no state.
 */
#include "support/Bzip2.h"

#include <bzlib.h>

#include <stdexcept>

#include "engine/formats/Md5.h"

namespace testing_support {

std::string Bunzip2(const std::string& compressed) {
  bz_stream stream{};
  if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) {
    throw std::runtime_error("bzip2 init failed");
  }
  std::string out;
  char buffer[65536];
  stream.next_in = const_cast<char*>(compressed.data());
  stream.avail_in = static_cast<unsigned>(compressed.size());
  int status = BZ_OK;
  while (status == BZ_OK) {
    stream.next_out = buffer;
    stream.avail_out = sizeof buffer;
    status = BZ2_bzDecompress(&stream);
    out.append(buffer, sizeof buffer - stream.avail_out);
    // Spare room in the buffer shows that the decoder has nothing more to give, and without this
    // exit the loop would spin on BZ_OK. A full buffer may mean that output is still waiting, so
    // the loop goes round again.
    if (status == BZ_OK && stream.avail_in == 0 && stream.avail_out != 0) {
      break;  // input ended before the stream did
    }
  }
  // Bytes behind the end of the stream stay uncounted by the decoder, so a second stream also
  // throws.
  const unsigned left = stream.avail_in;
  BZ2_bzDecompressEnd(&stream);
  if (status != BZ_STREAM_END || left != 0) {
    throw std::runtime_error("not exactly one bzip2 stream (status " + std::to_string(status) +
                             ", " + std::to_string(left) + " bytes left)");
  }
  return out;
}

std::string Md5Hex(const std::string& bytes) {
  engine::Md5 md5;
  md5.Update(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  return engine::HexDigest(md5.Final());
}

}  // namespace testing_support
