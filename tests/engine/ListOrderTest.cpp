#include "engine/formats/ListOrder.h"

#include <gtest/gtest.h>

#include "engine/formats/Requests.h"
#include "engine/formats/Text.h"

namespace engine {
namespace {

constexpr std::int64_t MiB = 1048576;

File Entry(const char16_t* path, std::int64_t size, bool critical = false) {
  File file;
  file.path = path;
  file.size = size;
  file.critical = critical;
  return file;
}

std::u16string Paths(const std::vector<File>& files) {
  std::u16string out;
  for (const auto& f : files) {
    out += (out.empty() ? u"" : u" ") + f.path;
  }
  return out;
}

TEST(ListOrder, CriticalEntriesMoveToTheFront) {
  const struct {
    std::vector<File> files;
    std::u16string expected;
  } cases[] = {
      {{Entry(u"C1", 1, true), Entry(u"N1", 1), Entry(u"C2", 1, true), Entry(u"N2", 1)},
       u"C1 C2 N1 N2"},
      {{Entry(u"N1", 1), Entry(u"N2", 1), Entry(u"C1", 1, true)}, u"C1 N2 N1"},
      {{Entry(u"C1", 1, true), Entry(u"C2", 1, true)}, u"C1 C2"},
      {{}, u""},
  };
  for (auto c : cases) {
    MoveCriticalFirst(c.files);
    EXPECT_EQ(Paths(c.files), c.expected);
  }
}

TEST(ListOrder, LargeFilesMoveToTheFront) {
  const File sentinel = File::EndSentinel();
  const struct {
    std::vector<File> files;
    std::u16string expected;
  } cases[] = {
      {{Entry(u"5", 5 * MiB), Entry(u"11", 11 * MiB), Entry(u"3", 3 * MiB), Entry(u"12", 12 * MiB),
        sentinel},
       u"11 12 3 5 "},
      {{Entry(u"11", 11 * MiB), Entry(u"12", 12 * MiB), sentinel}, u"11 12 "},
      {{Entry(u"exact", kLargeFileSize), Entry(u"over", kLargeFileSize + 1), sentinel},
       u"over exact "},
  };
  for (auto c : cases) {
    OrderLargeFirst(c.files);
    EXPECT_EQ(Paths(c.files), c.expected);
  }
}

TEST(ListOrder, BatchesAreCutWhenTheSumFirstExceedsTheBudget) {
  auto list = [](std::vector<std::int64_t> sizes) {
    std::vector<File> files;
    for (auto size : sizes) {
      files.push_back(Entry(u"f", size));
    }
    files.push_back(File::EndSentinel());
    return files;
  };
  const struct {
    const char* what;
    std::vector<File> files;
    std::vector<std::size_t> ends;  // each batch's end, from the start of the list
  } cases[] = {
      {"three of 8 MiB: one batch", list({8 * MiB, 8 * MiB, 8 * MiB}), {3}},
      {"four of 8 MiB: three and one", list({8 * MiB, 8 * MiB, 8 * MiB, 8 * MiB}), {3, 4}},
      {"exactly the budget stays open", list({10 * MiB, 10 * MiB, 1}), {3}},
      {"one byte over closes", list({10 * MiB, 10 * MiB + 1, 1}), {2, 3}},
      {"a single file", list({kLargeFileSize}), {1}},
      {"many small", list(std::vector<std::int64_t>(10000, 100)), {10000}},
  };
  for (const auto& c : cases) {
    std::vector<std::size_t> ends;
    for (std::size_t start = 0; start + 1 < c.files.size();) {
      start = BatchEnd(c.files, start);
      ends.push_back(start);
    }
    EXPECT_EQ(ends, c.ends) << c.what;
  }
}

// Entries the server has no stream for are left out of the batches that follow: they neither
// count against the budget nor end up in a request, and the next entry to fetch passes them.
TEST(ListOrder, SkippedEntriesAreLeftOutOfBatches) {
  std::vector<File> files = {Entry(u"a", 8 * MiB), Entry(u"b", 8 * MiB), Entry(u"c", 8 * MiB),
                             Entry(u"d", 8 * MiB), File::EndSentinel()};
  EXPECT_EQ(BatchEnd(files, 0), 3u);
  files[1].skipped = true;
  EXPECT_EQ(BatchEnd(files, 0), 4u);  // a, c, d: 24 MiB
  EXPECT_EQ(NextToFetch(files, 1), 2u);
  files[2].skipped = files[3].skipped = true;
  EXPECT_EQ(NextToFetch(files, 1), 4u);  // the end sentinel
  EXPECT_TRUE(files[NextToFetch(files, 1)].end);
  EXPECT_EQ(NextToFetch(files, 0), 0u);
}

// Besides the budget, a batch must fit what the server takes: download.php's number of names
// and the web server's limit on the request body. The file that would pass either starts the
// next batch.
TEST(ListOrder, BatchesAreCutAtTheServersLimits) {
  auto list = [](std::size_t count, std::size_t pathLength) {
    std::vector<File> files;
    for (std::size_t i = 0; i < count; ++i) {
      files.push_back(Entry(std::u16string(pathLength, u'p').c_str(), 10));
    }
    files.push_back(File::EndSentinel());
    return files;
  };
  // "files=" + n names of (length + 4) bytes + (n - 1) separators of 3 bytes.
  const std::size_t longPath = 4000;
  const std::size_t longPerBatch = (kMaxBatchBodyBytes - 6 + 3) / (longPath + 4 + 3);
  const struct {
    const char* what;
    std::vector<File> files;
    std::vector<std::size_t> ends;
  } cases[] = {
      {"exactly the name limit", list(kMaxBatchNames, 8), {kMaxBatchNames}},
      {"one name more", list(kMaxBatchNames + 1, 8), {kMaxBatchNames, kMaxBatchNames + 1}},
      {"long paths fill the body first",
       list(longPerBatch + 1, longPath),
       {longPerBatch, longPerBatch + 1}},
  };
  for (const auto& c : cases) {
    std::vector<std::size_t> ends;
    for (std::size_t start = 0; start + 1 < c.files.size();) {
      const std::size_t end = BatchEnd(c.files, start);
      std::vector<std::string> names;
      for (std::size_t i = start; i < end; ++i) {
        names.push_back(Utf16ToUtf8(c.files[i].path));
      }
      EXPECT_LE(BatchBody(names).size(), kMaxBatchBodyBytes) << c.what;
      EXPECT_LE(names.size(), kMaxBatchNames) << c.what;
      ends.push_back(start = end);
    }
    EXPECT_EQ(ends, c.ends) << c.what;
  }
  // A path that percent-encodes to three bytes a character counts as such.
  EXPECT_EQ(PercentEncodedLength("a b\\ç"), PercentEncode("a b\\ç").size());
}

}  // namespace
}  // namespace engine
