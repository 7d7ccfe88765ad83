// The terminal's front ends render a run's states in the launcher's own texts: the lines and the
// bar for people, the events for scripts.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/formats/Dialogs.h"
#include "engine/formats/Messages.h"
#include "engine/run/RunState.h"
#include "headless/ConsoleFrontEnd.h"
#include "headless/JsonEvents.h"
#include "headless/JsonProgressView.h"

namespace {

using engine::RunPhase;
using engine::RunState;

// The first language's block, as the launcher carries it.
void LoadEnglish(engine::MessageList& messages) {
  messages.Assign({u"TrajanPro|Trajan Pro", u"Checking files, please wait...", u"Checking ",
                   u"Could not update files", u"Downloading ", u"Extracting ",
                   u"You may start the game", u"All files are up to date",
                   u"Downloading updates list", u"Update Failed", u"Loading..."});
}

RunState State(RunPhase phase, std::int32_t message, std::u16string argument = {}) {
  RunState state;
  state.phase = phase;
  state.status = {message, message, std::move(argument)};
  return state;
}

std::string ReadAll(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    text.append(buffer, got);
  }
  return text;
}

// A run as the terminal shows it without a terminal (a file, a pipe): each status its line, a
// progress line with the bar, the sizes and the speed; the cleared status says nothing.
TEST(ConsoleView, ARunsStatesAreLinesInTheLaunchersOwnTexts) {
  engine::MessageList messages;
  LoadEnglish(messages);
  engine::StderrDialogs dialogs;
  RunState list = State(RunPhase::List, 8);
  RunState listBytes = list;
  listBytes.overall = {100000, 1200000};
  listBytes.bytes = engine::Count{100000, 1200000};
  listBytes.rate = 2.3e6;
  RunState cleared = listBytes;
  cleared.status.shown = 0;
  const std::vector<RunState> states = {
      list,
      listBytes,
      cleared,
      State(RunPhase::Check, 1),
      State(RunPhase::Download, -4, u"data/a.dat"),
      State(RunPhase::Done, 6),
  };
  for (const bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "a terminal" : "a file");
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    {
      headless::ConsoleView view(out, terminal, messages, u"Orvane Quillmoor", dialogs);
      for (const RunState& state : states) {
        view.ApplyFields(state);
      }
      view.Finish();
    }
    const std::string bar = "[##----------------------------] 0.1 MB of 1.2 MB  2.3 MB/s";
    // On a terminal the bar redraws itself in place, and the file being downloaded shows in it.
    const std::string expected =
        terminal ? "Downloading updates list\n\r\033[K" + bar +
                       "\r\033[KChecking files, please wait...\nYou may start the game\n"
                 : "Downloading updates list\n" + bar +
                       "\nChecking files, please wait...\nDownloading data/a.dat\nYou may start "
                       "the game\n";
    EXPECT_EQ(ReadAll(out), expected);
    std::fclose(out);
  }
}

// For scripts: each status an event in English, and the bars of each phase under the phase's
// documented name (the signature file counts as the list, the launcher itself as a download).
TEST(JsonProgressView, ARunsStatesAreEventsWithTheDocumentedPhases) {
  engine::MessageList messages;
  LoadEnglish(messages);
  engine::StderrDialogs dialogs;
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  headless::JsonEvents events(out);
  headless::JsonProgressView view(events, messages, u"Orvane Quillmoor", dialogs);
  auto with = [](RunState state, engine::Count overall) {
    state.overall = overall;
    return state;
  };
  const struct {
    RunState state;
    std::vector<std::string> lines;  // the events it brings
  } steps[] = {
      {State(RunPhase::List, 8), {R"({"event":"status","message":"Downloading updates list"})"}},
      {with(State(RunPhase::List, 8), {0, 1117}),
       {R"({"event":"progress","phase":"list","path":"files.xml","received":0,"total":1117,)"
        R"("rate":0})"}},
      {with(State(RunPhase::Signature, 8), {0, 1117}), {}},
      {with(State(RunPhase::Self, -4, u"launcher"), {0, 1117}),
       {R"({"event":"status","message":"Downloading launcher"})"}},
      {with(State(RunPhase::Self, -4, u"launcher"), {500, 1000}),
       {R"({"event":"progress","phase":"download","path":"launcher","received":500,)"
        R"("total":1000,"rate":0})"}},
      {with(State(RunPhase::Check, 1), {0, 6}),
       {R"({"event":"status","message":"Checking files, please wait..."})",
        R"({"event":"progress","phase":"check","path":"","received":0,"total":6,"rate":0})"}},
      {with(State(RunPhase::Download, -4, u"data/a.dat"), {0, 2000}),
       {R"({"event":"status","message":"Downloading data/a.dat"})",
        R"({"event":"progress","phase":"download","path":"data/a.dat","received":0,)"
        R"("total":2000,"rate":0})"}},
      {with(State(RunPhase::Done, 7), {1, 1}),
       {R"({"event":"status","message":"All files are up to date"})"}},
  };
  std::string expected;
  for (const auto& step : steps) {
    view.ApplyFields(step.state);
    for (const std::string& line : step.lines) {
      expected += line + "\n";
    }
    EXPECT_EQ(ReadAll(out), expected);
  }
  std::fclose(out);
}

}  // namespace
