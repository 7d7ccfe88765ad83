// The decode pipeline against libbz2 reading the same bytes stream after stream: every stream
// that one completes, the other completes with the same bytes, and both stop at the same kind of
// trouble (no stream where one should begin, a damaged stream, or the bytes ending inside one).
// Marks that occur by chance inside blocks, cut anywhere and handed to the workers in stretches
// of any size, must never change a byte.

#include <bzlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/run/DecodePipeline.h"

namespace {

enum class Ending { Clean, NotBzip2, Damaged, Cut };

struct Reading {
  std::vector<std::string> streams;
  std::vector<std::size_t> lengths;  // compressed bytes of each stream (libbz2 only)
  Ending ending = Ending::Clean;
};

Reading WithLibbz2(const std::uint8_t* data, std::size_t size) {
  Reading reading;
  std::size_t at = 0;
  while (at < size) {
    bz_stream stream{};
    if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) {
      std::abort();
    }
    stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(data + at));
    stream.avail_in = static_cast<unsigned>(size - at);
    std::string out;
    char buffer[65536];
    int result = BZ_OK;
    do {
      stream.next_out = buffer;
      stream.avail_out = sizeof buffer;
      result = BZ2_bzDecompress(&stream);
      out.append(buffer, sizeof buffer - stream.avail_out);
    } while (result == BZ_OK && (stream.avail_in > 0 || stream.avail_out == 0));
    const std::size_t begun = at;
    at = size - stream.avail_in;
    BZ2_bzDecompressEnd(&stream);
    if (result == BZ_STREAM_END) {
      reading.lengths.push_back(at - begun);
      reading.streams.push_back(std::move(out));
      continue;
    }
    reading.ending = result == BZ_OK                 ? Ending::Cut
                     : result == BZ_DATA_ERROR_MAGIC ? Ending::NotBzip2
                                                     : Ending::Damaged;
    return reading;
  }
  return reading;
}

// With `limit` above 0, every stream is bounded by it (LimitStream).
Reading WithPipeline(const std::uint8_t* data, std::size_t size, std::size_t piece,
                     std::uint64_t limit = 0) {
  using Event = engine::DecodePipeline::Event;
  engine::DecodePipeline pipeline({2, {}, 0});  // every stretch to the workers
  pipeline.LimitStream(limit);
  Reading reading;
  std::string open;
  auto take = [&](engine::DecodePipeline::Wait wait) {
    for (;;) {
      switch (pipeline.Next(wait)) {
        case Event::Data:
          open.append(reinterpret_cast<const char*>(pipeline.Piece().data()),
                      pipeline.Piece().size());
          continue;
        case Event::StreamEnd:
          reading.streams.push_back(std::exchange(open, {}));
          reading.lengths.push_back(pipeline.ConsumedOfStream());
          continue;
        case Event::NeedInput:
          return true;
        case Event::InputEnded:
          reading.ending = pipeline.InsideStream() ? Ending::Cut : Ending::Clean;
          return false;
        case Event::NotBzip2:
          reading.ending = Ending::NotBzip2;
          return false;
        case Event::Damaged:
          reading.ending = Ending::Damaged;
          return false;
        case Event::Surplus:
        case Event::Stopped:
          std::abort();  // never asked for
      }
    }
  };
  for (std::size_t at = 0; at < size; at += piece) {
    pipeline.Push({data + at, std::min(piece, size - at)});
    if (!take(engine::DecodePipeline::Wait::IfReady)) {
      return reading;
    }
  }
  pipeline.EndInput();
  take(engine::DecodePipeline::Wait::UntilDone);
  return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1u << 20)) {
    return -1;
  }
  // The first byte says the size of the pieces the bytes arrive in.
  const std::size_t piece = 1 + static_cast<std::size_t>(data[0]) * 97;
  const Reading expected = WithLibbz2(data + 1, size - 1);
  const Reading got = WithPipeline(data + 1, size - 1, piece);
  if (got.streams != expected.streams) {
    std::abort();
  }
  // Bytes that are damaged and also end too soon may be called either: libbz2 finds some faults
  // only as it reads on, the pipeline's decoder when it has read the whole block.
  const auto cutOrDamaged = [](Ending ending) {
    return ending == Ending::Cut || ending == Ending::Damaged;
  };
  if (got.ending != expected.ending &&
      !(cutOrDamaged(got.ending) && cutOrDamaged(expected.ending))) {
    std::abort();
  }
  if (got.lengths != expected.lengths) {
    std::abort();
  }

  // Bounded by a length the last byte chooses: the streams that fit come out as libbz2 reads
  // them, and the first that does not fit is damaged, with nothing of it handed out whole.
  const std::uint64_t limit = 14 + static_cast<std::uint64_t>(data[size - 1]) * 3;
  const Reading bounded = WithPipeline(data + 1, size - 1, piece, limit);
  std::size_t fit = 0;
  while (fit < expected.lengths.size() && expected.lengths[fit] <= limit) {
    ++fit;
  }
  if (bounded.streams.size() > fit ||
      !std::equal(bounded.streams.begin(), bounded.streams.end(), expected.streams.begin())) {
    std::abort();
  }
  if (fit < expected.streams.size() &&
      (bounded.streams.size() != fit || bounded.ending != Ending::Damaged)) {
    std::abort();
  }
  return 0;
}
