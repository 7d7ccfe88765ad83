#include "headless/JsonProgressView.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/run/EventLoopUiThread.h"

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

// The run's calls reach the controls without waiting for the window's thread, so the status of
// the next phase can be shown before the change of the bars that ended the last phase has
// settled. That phase's progress must still be told, with the bars where it ended.
TEST(JsonProgressView, APhaseThatEndsBeforeItsBarsSettledIsStillReported) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  headless::JsonEvents events(out);
  engine::MessageList messages;
  messages.Assign({u"", u"Checking files", u"", u"", u"Downloading "});
  engine::EventLoopUiThread ui;
  headless::JsonProgressView view(events, messages, ui);

  view.status.SetTag(engine::kMsgCheckingFiles);
  view.status.SetCaption(u"Checking files");
  view.totalBar.SetMax(3);
  view.totalBar.SetPosition(3);
  // The next phase begins before the window's thread took its next call.
  view.status.SetTag(-engine::kMsgDownloading);
  view.status.SetCaption(u"Downloading a.dat");
  view.totalBar.SetPosition(0);
  view.totalBar.SetMax(500);
  ui.ProcessUntil([] { return true; });

  const auto progress = ProgressEvents(out);
  ASSERT_EQ(progress.size(), 2u);
  EXPECT_EQ(progress[0]["phase"], "check");
  EXPECT_EQ(progress[0]["received"], 3);
  EXPECT_EQ(progress[0]["total"], 3);
  EXPECT_EQ(progress[1]["phase"], "download");
  EXPECT_EQ(progress[1]["path"], "a.dat");
  EXPECT_EQ(progress[1]["received"], 0);
  EXPECT_EQ(progress[1]["total"], 500);
  std::fclose(out);
}

}  // namespace
