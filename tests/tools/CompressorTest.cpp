// A file cut into one-block pieces, compressed on several threads and joined into one bzip2
// stream, checked against the bzip2 tool and libbz2.

#include "Compressor.h"

#include <gtest/gtest.h>

#include <thread>

#include "bzip2/MagicScanner.h"
#include "support/Bzip2.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RandomBytes;
using testing_support::RunProcess;

// Random bytes of which no two neighbours are equal: libbz2's first stage leaves them as they
// are, so a block holds exactly 899,981 of them.
std::string WithoutRuns(std::size_t size, unsigned seed) {
  std::string bytes = RandomBytes(size, seed);
  for (std::size_t i = 1; i < size; ++i) {
    if (bytes[i] == bytes[i - 1]) {
      bytes[i] = static_cast<char>(bytes[i] ^ 1);
    }
  }
  return bytes;
}

// Runs of exactly four equal bytes, each a different byte from the last: the first stage makes
// five bytes of every four.
std::string RunsOfFour(std::size_t runs) {
  std::string bytes;
  for (std::size_t i = 0; i < runs; ++i) {
    bytes.append(4, static_cast<char>(i % 251));
  }
  return bytes;
}

std::string Text(std::size_t size) {
  std::string text;
  for (int row = 0; text.size() < size; ++row) {
    text += "row " + std::to_string(row) + " of a game data table; flags 0x00ff; name = 'item'\n";
  }
  text.resize(size);
  return text;
}

// Threads that compress the pool's pieces while the test's own thread writes a file.
class Helpers {
 public:
  Helpers(publish::CompressionPool& pool, unsigned count) : pool_(pool) {
    for (unsigned i = 0; i < count; ++i) {
      threads_.emplace_back([&pool] { pool.HelpUntilClosed(); });
    }
  }
  ~Helpers() { pool_.Close(); }

 private:
  publish::CompressionPool& pool_;
  std::vector<std::jthread> threads_;
};

struct BlockCount {
  int blocks = 0;
  int ends = 0;
};

BlockCount CountMarks(const std::string& stream) {
  bzip2::MagicScanner scanner;
  std::vector<bzip2::MagicFind> finds;
  scanner.Scan({reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size()}, finds);
  BlockCount count;
  for (const auto& find : finds) {
    (find.kind == bzip2::MagicFind::Kind::Block ? count.blocks : count.ends) += 1;
  }
  return count;
}

TEST(CompressFile, PiecesOnSeveralThreadsBecomeOneStreamThatBzip2Reads) {
  struct Case {
    const char* name;
    std::string input;
    int blocks;
    bool sameAsBzip2;  // the very bytes `bzip2 -9` writes
  };
  const Case cases[] = {
      {"empty", "", 0, true},
      {"one byte", "x", 1, true},
      {"runs of exactly four, growing by 5/4", RunsOfFour(400000), 3, false},
      {"a run across the cut",
       WithoutRuns(899979, 1) + std::string(600, 'z') + WithoutRuns(1000, 2), 2, false},
      {"exactly one block", WithoutRuns(899981, 3), 1, false},
      {"just over one block", WithoutRuns(899982, 4), 2, false},
      {"random, several blocks", RandomBytes(2000000, 5), 3, false},
      {"text", Text(1500000), 2, false},
      {"long runs, pieces of at most 4 MiB", std::string(5u << 20, '\0'), 2, false},
  };
  testing_support::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path source = dir / "input";
    const fs::path target = dir / "input.bz2";
    testing_support::WriteFile(source, c.input);
    std::atomic<std::uint64_t> progress{0};
    publish::CompressionPool pool(6, progress);
    publish::CompressResult result;
    {
      Helpers helpers(pool, 2);
      result = publish::CompressFile(source, target, pool);
    }
    const std::string stream = testing_support::ReadFile(target);
    EXPECT_EQ(result.bytesIn, c.input.size());
    EXPECT_EQ(result.bytesOut, stream.size());
    EXPECT_EQ(progress, c.input.size());
    EXPECT_EQ(engine::HexDigest(result.content.md5), testing_support::Md5Hex(c.input));
    EXPECT_FALSE(fs::exists(target.string() + publish::kTemporarySuffix));

    const auto decoded = RunProcess({"bzip2", "-dc", target.string()});
    EXPECT_EQ(decoded.exitCode, 0) << decoded.err;
    EXPECT_TRUE(decoded.out == c.input) << decoded.out.size() << " bytes decoded";
    const auto tested = RunProcess({"bzip2", "-t", target.string()});
    EXPECT_EQ(tested.exitCode, 0) << tested.err;
    // Exactly one stream that ends at the last byte, its CRCs checked.
    EXPECT_NO_THROW(EXPECT_TRUE(testing_support::Bunzip2(stream) == c.input));
    const BlockCount marks = CountMarks(stream);
    EXPECT_EQ(marks.blocks, c.blocks);
    EXPECT_EQ(marks.ends, 1);
    // Our own compressor chooses its tables in its own way, at next to no cost in size; a cut
    // that bzip2 does not make (pieces of at most 4 MiB) costs a block's few bytes more.
    const std::string bzip2 = RunProcess({"bzip2", "-9", "-c", source.string()}).out;
    if (c.sameAsBzip2) {
      EXPECT_TRUE(bzip2 == stream);
    }
    EXPECT_LE(stream.size(), bzip2.size() + bzip2.size() / 100 + 64);
  }
}

TEST(CompressFile, FilesThatShareASmallPoolEachGetTheirOwnBlocksInOrder) {
  // Two owners and a helper share room for two pieces: owners wait for room, compress each
  // other's pieces and must still write only their own, in order.
  testing_support::TempDir dir;
  const std::string inputs[] = {WithoutRuns(1900000, 6), Text(2000000)};
  std::atomic<std::uint64_t> progress{0};
  publish::CompressionPool pool(2, progress);
  std::string failures[std::size(inputs)];
  {
    Helpers helpers(pool, 1);
    std::vector<std::jthread> owners;
    for (std::size_t i = 0; i < std::size(inputs); ++i) {
      const fs::path source = dir / ("input" + std::to_string(i));
      testing_support::WriteFile(source, inputs[i]);
      owners.emplace_back([&pool, &failure = failures[i], source] {
        try {
          publish::CompressFile(source, source.string() + ".bz2", pool);
        } catch (const std::exception& error) {
          failure = error.what();
        }
      });
    }
  }
  for (std::size_t i = 0; i < std::size(inputs); ++i) {
    const std::string stream =
        testing_support::ReadFile(dir / ("input" + std::to_string(i) + ".bz2"));
    EXPECT_EQ(failures[i], "");
    EXPECT_NO_THROW(EXPECT_TRUE(testing_support::Bunzip2(stream) == inputs[i])) << i;
    EXPECT_EQ(CountMarks(stream).blocks, 3) << i;
  }
  EXPECT_EQ(progress, inputs[0].size() + inputs[1].size());
}

}  // namespace
