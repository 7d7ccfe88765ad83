#include "headless/JsonProgressView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/formats/Dialogs.h"
#include "engine/run/RunState.h"

namespace {

// The progress events a view wrote, in order.
std::vector<nlohmann::json> ProgressEvents(std::FILE* out) {
  std::fflush(out);
  std::rewind(out);
  std::vector<nlohmann::json> events;
  char line[4096];
  while (std::fgets(line, sizeof line, out) != nullptr) {
    const auto event = nlohmann::json::parse(line);
    if (event["event"] == "progress") {
      events.push_back(event);
    }
  }
  return events;
}

// A state of the check phase and one of the download phase, as a run applies them.
engine::RunState Checking(std::int64_t done, std::int64_t total) {
  engine::RunState state;
  state.phase = engine::RunPhase::Check;
  state.status = {engine::kMsgCheckingFiles, engine::kMsgCheckingFiles, u""};
  state.overall = {done, total};
  return state;
}
engine::RunState Downloading(const std::u16string& path, std::int64_t done, std::int64_t total) {
  engine::RunState state;
  state.phase = engine::RunPhase::Download;
  state.status = {-engine::kMsgDownloading, -engine::kMsgDownloading, path};
  state.overall = {done, total};
  return state;
}

// Each phase is told as it begins, with its bars; the next phase's first state, coming at once,
// is told too, and the last state of a phase that was held back is told as the phase ends.
TEST(JsonProgressView, EveryPhaseIsReportedWithItsBars) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  headless::JsonEvents events(out);
  engine::MessageList messages;
  messages.Assign({u"", u"Checking files", u"", u"", u"Downloading "});
  engine::StderrDialogs dialogs;
  headless::JsonProgressView view(events, messages, u"Orvane Quillmoor", dialogs);

  view.ApplyFields(Checking(0, 3));
  view.ApplyFields(Checking(3, 3));  // held back: the first was told a moment ago
  view.ApplyFields(Downloading(u"a.dat", 0, 500));

  const auto progress = ProgressEvents(out);
  ASSERT_EQ(progress.size(), 3u);
  EXPECT_EQ(progress[0]["phase"], "check");
  EXPECT_EQ(progress[0]["received"], 0);
  EXPECT_EQ(progress[1]["phase"], "check");
  EXPECT_EQ(progress[1]["received"], 3);
  EXPECT_EQ(progress[1]["total"], 3);
  EXPECT_EQ(progress[2]["phase"], "download");
  EXPECT_EQ(progress[2]["path"], "a.dat");
  EXPECT_EQ(progress[2]["received"], 0);
  EXPECT_EQ(progress[2]["total"], 500);
  std::fclose(out);
}

// A script that waits for signs of life hears from a phase at least once a second, even when
// nothing moves (a server that stalls): the rate then falls to nothing.
TEST(JsonProgressView, APhaseUnderWayIsReportedAtLeastOnceASecond) {
  using namespace std::chrono_literals;
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  headless::JsonEvents events(out);
  engine::MessageList messages;
  messages.Assign({u"", u"Checking files", u"", u"", u"Downloading ", u"", u"", u"All done"});
  engine::StderrDialogs dialogs;
  headless::JsonProgressView view(events, messages, u"Orvane Quillmoor", dialogs);

  view.Tick(std::chrono::steady_clock::now() + 5s);  // no phase: nothing to say
  EXPECT_TRUE(ProgressEvents(out).empty());

  view.ApplyFields(Downloading(u"a.dat", 200, 500));
  ASSERT_EQ(ProgressEvents(out).size(), 1u);
  const auto said = events.LastWritten();
  view.Tick(said + 900ms);  // said something lately
  EXPECT_EQ(ProgressEvents(out).size(), 1u);
  view.Tick(said + 1s);
  view.Tick(said + 1s + 300ms);  // and lately again
  view.Tick(said + 2s + 100ms);
  const auto progress = ProgressEvents(out);
  ASSERT_EQ(progress.size(), 3u);
  for (const auto& event : progress) {
    EXPECT_EQ(event["phase"], "download");
    EXPECT_EQ(event["path"], "a.dat");
    EXPECT_EQ(event["received"], 200);
    EXPECT_EQ(event["total"], 500);
  }
  EXPECT_EQ(progress.back()["rate"], 0);

  engine::RunState done = Downloading(u"a.dat", 200, 500);  // the phases are over
  done.status = {engine::kMsgUpToDate, engine::kMsgUpToDate, u""};
  view.ApplyFields(done);
  view.Tick(events.LastWritten() + 5s);
  EXPECT_EQ(ProgressEvents(out).size(), 3u);
  std::fclose(out);
}

// A reader takes a line for a line: what it could take for a line break or a control inside a
// string is escaped (C0 and C1 controls, U+2028, U+2029); everything else stays UTF-8 as it is.
TEST(JsonEvents, EscapesWhatAReaderCouldTakeForALineBreakOrAControl) {
  const struct {
    const char* what;
    std::string text;
    std::string written;  // inside the quotes
  } cases[] = {
      {"C0 controls", "a\nb\x1f", "a\\nb\\u001f"},
      {"C1 controls", "a\u0080b\u0085c\u009f", "a\\u0080b\\u0085c\\u009f"},
      {"line and paragraph separators", "a\u2028b\u2029c", "a\\u2028b\\u2029c"},
      {"the rest of UTF-8", "\u00a0\u00e9\u2027\u202a\U0001F600",
       "\u00a0\u00e9\u2027\u202a\U0001F600"},
      {"bytes that are not UTF-8", "a\xc2", "a\xef\xbf\xbd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string line = headless::JsonLine({{"event", "status"}, {"message", c.text}});
    EXPECT_EQ(line, "{\"event\":\"status\",\"message\":\"" + c.written + "\"}\n");
    const auto parsed = nlohmann::json::parse(line);
    if (c.written.find("\xef\xbf\xbd") == std::string::npos) {
      EXPECT_EQ(parsed["message"], c.text);
    }
  }
}

}  // namespace
