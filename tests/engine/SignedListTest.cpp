// What a launcher with trusted keys demands of a list once its signature held.

#include "engine/formats/SignedList.h"

#include <gtest/gtest.h>

#include "engine/formats/Messages.h"

namespace engine {
namespace {

constexpr std::int64_t kNow = 1'800'000'000;  // 2027-01-15T08:00:00Z

// A list that passes every check, so that a row of the table can spoil one thing and know which
// rule refused it. The digests are left at their default because only their presence matters here.
ParsedList SignedList() {
  ParsedList parsed;
  parsed.list.timestamp = 0x4000000000000000;  // 2.0 as a double
  // One day ahead of the clock that the tests pass in.
  parsed.list.expires = kNow + 86400;
  parsed.list.self = SelfEntry{u"launcher", "00", 10, Sha256Digest{}};
  File file(false, false, u"data\\a.dat", "00000000000000000000000000000000", 5);
  file.sha256 = Sha256Digest{};
  parsed.files.push_back(file);
  return parsed;
}

TEST(SignedList, AListIsAppliedOnlyWithEveryDigestUnexpiredAndNotOlder) {
  // Timestamps, saved ones too, are the bit patterns of doubles. An equal list is applied again;
  // 2.0 against a saved 3.0 is refused. An expiry equal to the current second has already passed.
  // The NaN 0xFFF8000000000000 would look newer than 2.0 if the raw bits were compared as
  // integers, and as a double it is not less than anything, so it needs a check of its own.
  const struct {
    const char* what;
    void (*change)(ParsedList&);
    std::uint64_t saved;
    int refusal;  // 0: applied
  } cases[] = {
      {"complete", [](ParsedList&) {}, 0, 0},
      {"the saved list is the same", [](ParsedList&) {}, 0x4000000000000000, 0},
      {"no expiry", [](ParsedList& l) { l.list.expires.reset(); }, 0, 0},
      {"an entry without SHA-256", [](ParsedList& l) { l.files[0].sha256.reset(); }, 0,
       kMsgListWithoutSha256},
      {"the self entry without SHA-256", [](ParsedList& l) { l.list.self->sha256.reset(); }, 0,
       kMsgListWithoutSha256},
      {"expired a second ago", [](ParsedList& l) { l.list.expires = kNow - 1; }, 0,
       kMsgListExpired},
      {"expires this very second", [](ParsedList& l) { l.list.expires = kNow; }, 0,
       kMsgListExpired},
      {"an unreadable expiry",
       [](ParsedList& l) {
         // An absent expiry alone is accepted, as the "no expiry" row shows. The flag is what
         // tells a value that could not be read from one never given.
         l.list.expires.reset();
         l.list.expiresUnreadable = true;
       },
       0, kMsgListExpired},
      {"older than the saved list", [](ParsedList&) {}, 0x4008000000000000 /* 3.0 */,
       kMsgListRolledBack},
      // The size bounds each stream: a signed list gives it for every entry.
      {"an entry without a size", [](ParsedList& l) { l.files[0].size = 0; }, 0,
       kMsgListWithoutSizes},
      {"the self entry without a size", [](ParsedList& l) { l.list.self->size = 0; }, 0,
       kMsgListWithoutSizes},
      // Neither orders lists: a NaN is never older, an infinity never has a newer list after it.
      {"a NaN timestamp", [](ParsedList& l) { l.list.timestamp = 0x7FF8000000000001; }, 0,
       kMsgListTimestampNotANumber},
      {"an infinite timestamp", [](ParsedList& l) { l.list.timestamp = 0x7FF0000000000000; }, 0,
       kMsgListTimestampNotANumber},
      {"a NaN timestamp over a saved one",
       [](ParsedList& l) { l.list.timestamp = 0xFFF8000000000000; }, 0x4000000000000000,
       kMsgListTimestampNotANumber},
  };
  for (const auto& c : cases) {
    // Built anew for each row, so that changes don't pile up.
    ParsedList parsed = SignedList();
    c.change(parsed);
    const auto refusal = CheckSignedListContents(parsed, c.saved, kNow);
    // No refusal is mapped to 0 to match the table's mark for an applied list.
    EXPECT_EQ(refusal ? refusal->message : 0, c.refusal) << c.what;
  }
}

TEST(SignedList, AnExpiredListNamesItsDateInUtc) {
  ParsedList parsed = SignedList();
  // 100,000,000 seconds before kNow, so expiry is the reason for the refusal.
  parsed.list.expires = 1'700'000'000;
  const auto refusal = CheckSignedListContents(parsed, 0, kNow);
  ASSERT_TRUE(refusal);
  // The refusal carries the expiry both as raw seconds and, in its details, as readable text.
  EXPECT_EQ(refusal->expiredAt, 1'700'000'000);
  EXPECT_EQ(IsoUtcTime(1'700'000'000), "2023-11-14T22:13:20Z");
  EXPECT_NE(refusal->details.find("2023-11-14T22:13:20Z"), std::string::npos) << refusal->details;
}

}  // namespace
}  // namespace engine
