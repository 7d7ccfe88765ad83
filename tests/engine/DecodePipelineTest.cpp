// The parallel decoder against tables of streams: whatever the pieces the bytes arrive in, and
// whatever marks occur inside compressed data by chance, the output is the streams' exact bytes,
// and a fault is reported where and as libbz2 would.
#include "engine/run/DecodePipeline.h"

#include <bzlib.h>
#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <stop_token>
#include <string>
#include <vector>

#include "bzip2/AnyBlockDecoder.h"
#include "bzip2/Bits.h"
#include "bzip2/BlockAssembler.h"
#include "bzip2/Crc.h"
#include "engine/run/BlockWorkers.h"
#include "support/FaultyServer.h"

namespace engine {
namespace {

using testing_support::Bzip2;
using Event = DecodePipeline::Event;

std::string Random(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    c = static_cast<char>(generator());
  }
  return bytes;
}

// Bytes whose block's symbol map spells `mark` in three 16-bit rows: values 16k..16k+47 present
// exactly where the mark's bits are set. The compressed block then holds the mark inside it.
std::string HoldingMark(std::uint64_t mark, int k) {
  std::string bytes;
  for (int bit = 0; bit < 48; ++bit) {
    if ((mark >> (47 - bit)) & 1) {
      bytes.append(3, static_cast<char>(16 * k + bit));
    }
  }
  return bytes;
}

std::string Repeated(const std::string& bytes, std::size_t size) {
  std::string out;
  while (out.size() < size) {
    out += bytes;
  }
  return out;
}

struct Transcript {
  std::vector<std::string> streams;  // the output of each stream that ended
  std::string open;                  // output of a stream not ended
  Event last = Event::NeedInput;
  int libraryResult = 0;
  std::uint64_t troubleOffset = 0;
  bool insideStream = false;
  bool troubleIsLimit = false;
};

// Pushes `input` in pieces of `piece` bytes, taking every event that is ready after each.
// The count of workers also chooses where small stretches are decoded: 1, by the caller in turn;
// 2, by the workers in runs of small stretches; otherwise each by itself on a worker.
// `limits` bound the streams in turn (see LimitStream).
Transcript Decode(const std::string& input, std::size_t piece, std::size_t expectedStreams = 0,
                  unsigned workers = 2, const std::vector<std::uint64_t>& limits = {}) {
  DecodePipeline::Options options{workers, {}, workers <= 2 ? 16u << 10 : 0};
  options.groupSmallStretches = workers == 2;
  DecodePipeline pipeline(options);
  Transcript t;
  if (!limits.empty()) {
    pipeline.LimitStream(limits[0]);
  }
  auto take = [&](DecodePipeline::Wait wait) {
    for (;;) {
      const Event event = pipeline.Next(wait);
      switch (event) {
        case Event::Data:
          t.open.append(reinterpret_cast<const char*>(pipeline.Piece().data()),
                        pipeline.Piece().size());
          continue;
        case Event::StreamEnd:
          t.streams.push_back(std::exchange(t.open, {}));
          if (expectedStreams != 0 && t.streams.size() == expectedStreams) {
            pipeline.ExpectNoMoreStreams();
          }
          if (t.streams.size() < limits.size()) {
            pipeline.LimitStream(limits[t.streams.size()]);
          }
          continue;
        case Event::NeedInput:
          return true;
        default:
          t.last = event;
          t.libraryResult = pipeline.LibraryResult();
          t.troubleOffset = pipeline.TroubleOffset();
          t.insideStream = pipeline.InsideStream();
          t.troubleIsLimit = pipeline.TroubleIsLimit();
          return false;
      }
    }
  };
  for (std::size_t at = 0; at < input.size(); at += piece) {
    const std::string_view part = std::string_view(input).substr(at, piece);
    pipeline.Push({reinterpret_cast<const std::uint8_t*>(part.data()), part.size()});
    if (!take(DecodePipeline::Wait::IfReady)) {
      return t;
    }
  }
  pipeline.EndInput();
  take(DecodePipeline::Wait::UntilDone);
  return t;
}

TEST(DecodePipeline, StreamsBackToBackComeOutExactlyWhateverThePieces) {
  const std::vector<std::string> inputs = {
      "a",
      "",
      Random(330000, 1),                                           // four blocks at level 1
      std::string(3000000, 'z') + Random(1000, 2),                 // one block of a large output
      HoldingMark(bzip2::kBlockMagic, 3) + "and after",            // a block mark inside a block
      Repeated(HoldingMark(bzip2::kEndOfStreamMagic, 5), 150000),  // end marks in two blocks
  };
  const int levels[] = {9, 9, 1, 9, 9, 1};
  for (const std::size_t holding : {4u, 5u}) {  // the marks really occur inside those blocks
    const std::string stream = Bzip2(inputs[holding], levels[holding]);
    std::vector<bzip2::MagicFind> finds;
    bzip2::MagicScanner().Scan(
        {reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size()}, finds);
    EXPECT_EQ(finds.size(), holding == 4 ? 3u : 5u);
  }
  std::string response;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    response += Bzip2(inputs[i], levels[i]);
  }
  for (const std::size_t piece :
       {std::size_t{1}, std::size_t{333}, std::size_t{65536}, response.size()}) {
    SCOPED_TRACE(piece);
    for (const unsigned workers : {1u, 2u, 3u}) {
      if (piece == 1 && workers != 1) {
        continue;
      }
      const Transcript t = Decode(response, piece, 0, workers);
      EXPECT_EQ(t.last, Event::InputEnded);
      EXPECT_FALSE(t.insideStream);
      ASSERT_EQ(t.streams.size(), inputs.size());
      for (std::size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_TRUE(t.streams[i] == inputs[i]) << "stream " << i;
      }
    }
  }
}

TEST(DecodePipeline, ABatchOfSmallStreamsComesOutInOrderHoweverItIsDecoded) {
  // As a batch answer is: thousands of small streams back to back, a few of them large outputs
  // of a few bytes, which a run of small stretches cannot keep.
  std::vector<std::string> inputs;
  std::string response;
  for (unsigned i = 0; i < 1200; ++i) {
    inputs.push_back(i % 400 == 7 ? std::string(1500000, static_cast<char>(i))
                                  : Random(i % 2000, i));
    response += Bzip2(inputs.back());
  }
  for (const std::size_t piece : {std::size_t{16384}, response.size()}) {
    for (const unsigned workers : {1u, 2u, 3u}) {
      SCOPED_TRACE(testing::Message() << piece << " bytes a piece, " << workers << " workers");
      const Transcript t = Decode(response, piece, inputs.size(), workers);
      EXPECT_EQ(t.last, Event::InputEnded);
      ASSERT_EQ(t.streams.size(), inputs.size());
      EXPECT_TRUE(t.streams == inputs);
    }
  }
}

TEST(DecodePipeline, FaultsAreReportedWhereTheyAreAsLibbz2Would) {
  constexpr std::uint64_t kSomewhere = ~0ull;
  const std::string a = Bzip2("alpha");
  const std::string b = Bzip2(Random(200000, 9), 1);
  std::string damaged = b;
  damaged[damaged.size() / 2] ^= 0x10;
  std::string badCrc = a;
  badCrc[badCrc.size() - 2] ^= 0x01;  // the stream's CRC after the end mark
  const struct {
    const char* what;
    std::string response;
    std::size_t expectedStreams;
    Event event;
    int libraryResult;
    std::uint64_t troubleOffset;
    std::size_t streams;
  } cases[] = {
      // Offsets of damage inside a stream say the block or end where it was found.
      {"an error page first", "<html>busy</html>", 0, Event::NotBzip2, BZ_DATA_ERROR_MAGIC, 0, 0},
      {"an error page between", a + "<html>", 0, Event::NotBzip2, BZ_DATA_ERROR_MAGIC, a.size(), 1},
      {"a damaged block", a + damaged, 0, Event::Damaged, BZ_DATA_ERROR, kSomewhere, 1},
      {"a wrong stream CRC", badCrc, 0, Event::Damaged, BZ_DATA_ERROR, kSomewhere, 0},
      {"no block mark after the header", "BZh9garbage!", 0, Event::Damaged, BZ_DATA_ERROR, 4, 0},
      {"bytes after the last stream", a + a + "x", 2, Event::Surplus, BZ_PARAM_ERROR, 2 * a.size(),
       2},
      {"a megabyte of block marks", "BZh9" + Repeated("\x31\x41\x59\x26\x53\x59", 1 << 20), 0,
       Event::Damaged, BZ_DATA_ERROR, 4, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::size_t piece : {std::size_t{7}, c.response.size()}) {
      const Transcript t = Decode(c.response, piece, c.expectedStreams);
      EXPECT_EQ(t.last, c.event);
      EXPECT_EQ(t.libraryResult, c.libraryResult);
      if (c.troubleOffset != kSomewhere) {
        EXPECT_EQ(t.troubleOffset, c.troubleOffset);
      }
      EXPECT_EQ(t.streams.size(), c.streams);
    }
  }
}

// What libbz2 makes of a whole stream, up to where it stops: its output, and whether it ended.
std::string Libbz2Output(const std::vector<std::uint8_t>& stream, bool& ended) {
  bz_stream z{};
  EXPECT_EQ(BZ2_bzDecompressInit(&z, 0, 0), BZ_OK);
  std::vector<char> input(stream.begin(), stream.end());
  z.next_in = input.data();
  z.avail_in = static_cast<unsigned>(input.size());
  std::string output;
  std::vector<char> buffer(1 << 16);
  int status = BZ_OK;
  do {
    z.next_out = buffer.data();
    z.avail_out = static_cast<unsigned>(buffer.size());
    status = BZ2_bzDecompress(&z);
    output.append(buffer.data(), buffer.size() - z.avail_out);
  } while (status == BZ_OK && z.avail_out == 0);
  BZ2_bzDecompressEnd(&z);
  ended = status == BZ_STREAM_END;
  return output;
}

// A block of the old randomised kind whose symbols spell a block mark `marks` times over. Each
// of those marks is a place where the block might end as far as the marks tell; only the block's
// own end-of-block symbol says where it does. Its output is libbz2's to make (the randomisation
// is undone there), so libbz2 also says what the block's CRC must be.
std::string RandomisedBlockHoldingMarks(int marks) {
  // 62 byte values in use make 64 symbols, each coded in 6 bits: a mark is eight symbols, each a
  // move-to-front position plus one.
  std::vector<std::uint8_t> list(62);
  std::iota(list.begin(), list.end(), std::uint8_t{0});
  bzip2::assembler::HandMadeBlock block;
  block.randomised = true;
  for (int m = 0; m < marks; ++m) {
    for (int k = 0; k < 8; ++k) {
      const auto symbol = static_cast<std::size_t>((bzip2::kBlockMagic >> (42 - 6 * k)) & 63);
      const std::uint8_t byte = list[symbol - 1];
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(symbol - 1));
      list.insert(list.begin(), byte);
      block.column.push_back(byte);
    }
  }
  for (std::uint8_t value = 0; value < 62; ++value) {
    block.column.push_back(value);  // every value in use, whatever the pattern moved
  }
  bool ended = false;
  const std::string output = Libbz2Output(bzip2::assembler::Stream(block), ended);
  EXPECT_FALSE(ended);  // no CRC yet
  bzip2::BlockCrc crc;
  crc.Update({reinterpret_cast<const std::uint8_t*>(output.data()), output.size()});
  block.crc = crc.Value();
  const std::vector<std::uint8_t> stream = bzip2::assembler::Stream(block);
  return std::string(stream.begin(), stream.end());
}

TEST(DecodePipeline, ARandomisedBlockDecodesAsLibbz2DoesHoweverManyMarksItHolds) {
  for (const int marks : {1, 64, 200}) {
    SCOPED_TRACE(testing::Message() << marks << " marks inside the block");
    const std::string stream = RandomisedBlockHoldingMarks(marks);
    bool ended = false;
    const std::string expected =
        Libbz2Output(std::vector<std::uint8_t>(stream.begin(), stream.end()), ended);
    ASSERT_TRUE(ended);
    std::vector<bzip2::MagicFind> finds;
    bzip2::MagicScanner().Scan(
        {reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size()}, finds);
    ASSERT_GE(finds.size(), static_cast<std::size_t>(marks) + 2);  // the block's, its end's
    const std::string response = stream + Bzip2("after");
    for (const unsigned workers : {1u, 2u, 3u}) {
      SCOPED_TRACE(testing::Message() << workers << " workers");
      const Transcript t = Decode(response, 5, 2, workers);
      EXPECT_EQ(t.last, Event::InputEnded);
      ASSERT_EQ(t.streams.size(), 2u);
      EXPECT_TRUE(t.streams[0] == expected);
      EXPECT_EQ(t.streams[1], "after");
    }
  }
}

TEST(DecodePipeline, AResponseCutAnywhereEndsInsideTheStreamWithoutAFault) {
  const std::string stream = Bzip2(Random(150000, 5), 1) + Bzip2("second");
  const std::size_t first = Bzip2(Random(150000, 5), 1).size();
  for (const std::size_t cut : {std::size_t{2}, std::size_t{4}, std::size_t{10}, first / 2,
                                first - 1, first + 3, stream.size() - 1}) {
    SCOPED_TRACE(cut);
    const Transcript t = Decode(stream.substr(0, cut), 4096);
    EXPECT_EQ(t.last, Event::InputEnded);
    EXPECT_EQ(t.streams.size(), cut > first ? 1u : 0u);
  }
}

// A stream that has not ended within its bound is damaged where it passes it: no block that
// carries it past the bound is handed out, and bytes beyond the bound are not waited for,
// however they are decoded (in turn, by the workers in runs, or each block by a worker).
TEST(DecodePipeline, AStreamIsReadNoFurtherThanItsBound) {
  const std::string small = Bzip2("alpha");
  const std::string contents = Random(250000, 4);
  const std::string large = Bzip2(contents, 1);  // three blocks
  // A stream cut inside its first block: unbounded, it would wait for the rest.
  const std::string cut = large.substr(0, large.size() / 4);
  const struct {
    const char* what;
    std::string response;
    std::vector<std::uint64_t> limits;
    Event event;
    std::size_t streams;
    std::size_t mostOpenBytes;  // of the stream that was cut off
  } cases[] = {
      {"exactly the bounds", small + large, {small.size(), large.size()}, Event::InputEnded, 2, 0},
      {"no bound", small + large, {0, 0}, Event::InputEnded, 2, 0},
      {"a byte short on the first", small + large, {small.size() - 1}, Event::Damaged, 0, 0},
      {"a byte short on the second's last block",
       small + large,
       {small.size(), large.size() - 1},
       Event::Damaged,
       1,
       200000},
      {"a few bytes of a large stream", large, {100}, Event::Damaged, 0, 0},
      {"a cut stream, unbounded", cut, {0}, Event::InputEnded, 0, 0},
      {"a cut stream past its bound", cut, {1000}, Event::Damaged, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const unsigned workers : {1u, 2u, 3u}) {
      for (const std::size_t piece : {std::size_t{4096}, c.response.size()}) {
        SCOPED_TRACE(std::to_string(workers) + " workers, pieces of " + std::to_string(piece));
        const Transcript t = Decode(c.response, piece, 0, workers, c.limits);
        EXPECT_EQ(t.last, c.event);
        EXPECT_EQ(t.streams.size(), c.streams);
        EXPECT_LE(t.open.size(), c.mostOpenBytes);
        if (c.event == Event::Damaged) {
          EXPECT_TRUE(t.troubleIsLimit);
          EXPECT_EQ(t.libraryResult, BZ_DATA_ERROR);
        }
        if (c.streams == 2) {
          EXPECT_EQ(t.streams[1], contents);
        }
      }
    }
  }
}

TEST(DecodePipeline, ABlockDecodedInTurnIsReadNoFurtherThanABlockCanBe) {
  // Decoded by the caller with its end left open while megabytes more are held behind it.
  const std::string response = Bzip2("a") + Bzip2(Random(2900000, 6));
  const Transcript t = Decode(response, response.size(), 0, 1);
  EXPECT_EQ(t.last, Event::InputEnded);
  EXPECT_EQ(t.streams.size(), 2u);
}

TEST(DecodePipeline, AStopBreaksOffABlockThatIsBeingDecoded) {
  // A few dozen bytes of zeros' stream stand for tens of megabytes of output: a stop must not
  // wait for them, whether the caller or a worker decodes the block.
  const std::string response = Bzip2(std::string(20u << 20, '\0'));
  for (const unsigned workers : {1u, 2u}) {
    std::stop_source stop;
    stop.request_stop();
    DecodePipeline pipeline({workers, stop.get_token(), workers == 1 ? 16u << 10 : 0});
    pipeline.Push({reinterpret_cast<const std::uint8_t*>(response.data()), response.size()});
    pipeline.EndInput();
    EXPECT_EQ(pipeline.Next(DecodePipeline::Wait::UntilDone), Event::Stopped)
        << workers << " workers";
  }
}

TEST(DecodePipeline, AStoppedRunStartsNoBlockOfAWorkersJob) {
  // A job of a worker may hold hundreds of blocks, and starting one undoes its whole transform.
  // Once stopped, a stretch is given up before its start, whatever its bits: a block, or bits
  // that would fail to start (which, started, would read as damaged instead of stopped).
  const std::string zeros = Bzip2(std::string(1u << 20, '\0'));
  const std::string garbage(64, '\x5A');
  for (const std::string* bytes : {&zeros, &garbage}) {
    BlockStretch stretch;
    stretch.bytes.assign(bytes->begin() + 4, bytes->end());  // past the stream header
    stretch.first = 32;
    stretch.end = bytes->size() * 8;
    stretch.openEnd = true;
    std::stop_source stop;
    stop.request_stop();
    bzip2::AnyBlockDecoder decoder;
    std::vector<std::uint8_t> scratch(1u << 16);
    DecodeStretch(decoder, scratch, stretch, stop.get_token());
    EXPECT_TRUE(stretch.stopped);
    EXPECT_NE(stretch.result, bzip2::Result::End);
    EXPECT_TRUE(stretch.output.empty());
  }
}

}  // namespace
}  // namespace engine
