/*
 * Runs problems through RunBoxes on a second thread while the test's thread plays the front end,
 * then checks how problems become box texts. Tell wires the pieces together: the run's thread
 * calls Show for each problem and ShowHeld at the end, and the calls reach a ProblemsView on the
 * test's thread. The view sorts them into boxes shown and problems merely recorded, and the tests
 * compare those two lists. BoxFor is tested by itself, from a RunProblem straight to text, caption
 * and icon.
 */
#include "engine/run/RunBoxes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stop_token>
#include <thread>

#include "engine/formats/Text.h"
#include "engine/run/EventLoopUiThread.h"
#include "engine/run/ProblemText.h"
#include "engine/run/WindowCalls.h"

namespace engine {
namespace {

using Kind = RunProblem::Kind;

// Sets the fields most kinds need. What `code` means depends on the kind: a system error, a
// decoder's result or, for ListRefused, the number of a message.
RunProblem Problem(Kind kind, std::u16string path, std::int64_t code = 0) {
  RunProblem problem;
  problem.kind = kind;
  problem.path = std::move(path);
  problem.code = code;
  return problem;
}

// A front end that keeps what it was told, on the test's thread.
class ProblemsView final : public RunView {
 public:
  explicit ProblemsView(bool boxesWait) : boxesWait_(boxesWait) {}
  void ApplyFields(const RunState&) override {}
  const RunState& Applied() const override { return state_; }
  void ShowProblem(const RunProblem& problem) override { shown.push_back(problem); }
  void RecordProblem(const RunProblem& problem) override { recorded.push_back(problem); }
  bool BoxesWait() const override { return boxesWait_; }

  // In these tests a problem that gets its own box lands in `shown`, and one held back or met
  // after a stop lands in `recorded`. A summary box adds one more entry to `shown`.
  std::vector<RunProblem> shown;
  std::vector<RunProblem> recorded;

 private:
  bool boxesWait_;
  RunState state_;
};

// Shows `problems` through a run's boxes from a thread of the run's, stops it after `stopAfter`
// of them, and ends the run; the test's thread is the front end's.
void Tell(ProblemsView& view, const std::vector<RunProblem>& problems,
          std::size_t stopAfter = SIZE_MAX) {
  // Each object here is used by those declared after it. The thread comes last and so is joined
  // first on return, before anything it refers to is destroyed.
  EventLoopUiThread ui;
  WindowCalls window(ui);
  std::stop_source stop;
  RunBoxes boxes(stop.get_token(), window, view);
  std::atomic<bool> done{false};
  std::jthread run([&] {
    window.Begin();
    for (std::size_t i = 0; i < problems.size(); ++i) {
      // The stop comes before problem number `stopAfter` is passed on, so exactly that many were
      // told earlier. The loop still passes on the rest, to see what a stopped run does with them.
      // SIZE_MAX matches no index.
      if (i == stopAfter) {
        stop.request_stop();
      }
      boxes.Show(problems[i]);
    }
    boxes.ShowHeld();
    // Must come before `done` is set: ProcessUntil returns once it sees the flag, and a call still
    // waiting for the front end's thread would then find nobody to run it.
    window.Drain();
    done = true;
  });
  ui.ProcessUntil([&] { return done.load(); });
}

// Three and more of each kind that names a file, and of problems that are no kind: which show
// while the run goes on, and what the run's end shows of the rest.
TEST(RunBoxes, EachKindShowsTwiceAndTheRestAsOneBoxAtTheEnd) {
  const struct {
    const char* name;
    std::vector<RunProblem> problems;
    std::vector<std::u16string> summary;  // the held paths one box speaks for, if any
  } cases[] = {
      {"mismatches",
       {Problem(Kind::DigestMismatch, u"a"), Problem(Kind::DigestMismatch, u"b"),
        Problem(Kind::DigestMismatch, u"c"), Problem(Kind::DigestMismatch, u"d")},
       {u"c", u"d"}},
      {"failed transfers",
       {Problem(Kind::FailedTransfer, u"a"), Problem(Kind::FailedTransfer, u"b"),
        Problem(Kind::FailedTransfer, u"c"), Problem(Kind::FailedTransfer, u"d"),
        Problem(Kind::FailedTransfer, u"e")},
       {u"c", u"d", u"e"}},
      {"one held problem shows as itself",
       {Problem(Kind::FileFailed, u"a", 13), Problem(Kind::FileFailed, u"b", 13),
        Problem(Kind::FileFailed, u"c", 13)},
       {u"c"}},
      {"each system error code is a kind of its own",
       {Problem(Kind::FileFailed, u"a", 13), Problem(Kind::FileFailed, u"b", 2),
        Problem(Kind::FileFailed, u"c", 13), Problem(Kind::FileFailed, u"d", 2)},
       {}},
      {"other problems always show",
       {Problem(Kind::ErrorReport, u""), Problem(Kind::ErrorReport, u""),
        Problem(Kind::ErrorReport, u""), Problem(Kind::ListMalformed, u"")},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProblemsView view(true);
    Tell(view, c.problems);
    const std::size_t held = c.summary.size();
    // Two of a kind show at once and the held ones share a single box: five failed transfers with
    // three held give 5 - 3 + 1 = 3 boxes. With nothing held there is no extra box.
    ASSERT_EQ(view.shown.size(), c.problems.size() - held + (held > 0 ? 1 : 0));
    EXPECT_EQ(view.recorded.size(), held);
    if (held > 0) {
      const RunProblem& summary = view.shown.back();
      EXPECT_EQ(summary.kind, c.problems[0].kind);
      // The summary names the first held file in `path` and the others in `morePaths`; joined,
      // they must give the held files in the order they came.
      std::vector<std::u16string> paths{summary.path};
      paths.insert(paths.end(), summary.morePaths.begin(), summary.morePaths.end());
      EXPECT_EQ(paths, c.summary);
    }
  }
}

// A terminal's boxes do not wait: each is shown as it comes. A stopped run shows nothing more,
// and everything still reaches the support log.
TEST(RunBoxes, OnlyBoxesThatWaitAreHeldAndAStoppedRunShowsNone) {
  const std::vector<RunProblem> mismatches(4, Problem(Kind::DigestMismatch, u"a"));
  ProblemsView terminal(false);
  Tell(terminal, mismatches);
  EXPECT_EQ(terminal.shown.size(), 4u);
  EXPECT_TRUE(terminal.recorded.empty());

  ProblemsView window(true);
  // The stop comes after the first box. The other three are recorded, and ShowHeld adds no
  // summary, or `shown` would hold two.
  Tell(window, mismatches, 1);
  EXPECT_EQ(window.shown.size(), 1u);
  EXPECT_EQ(window.recorded.size(), 3u);
}

// Each problem as the box the launcher shows: its own words, captions and icons, the path where
// its kind puts it, and one box for several "and N more".
TEST(ProblemText, EveryKindIsTheLaunchersOwnBox) {
  MessageList english;
  LoadMessages(english, StringTable(), kEnglishBase);
  RunProblem disk = Problem(Kind::DiskTooSmall, u"/games");
  // The need is 1500000 bytes, 2000000 are free and 1000000 must stay free, which leaves 500000
  // missing. The box says 2 MB needed and 1 MB more to free, since both are rounded up.
  disk.figures = {1500000, 2000000, 1000000, true};
  RunProblem full = Problem(Kind::DiskFull, u"data\\a.dat");
  // One byte over 7 MB becomes 8 MB in the text, so the player is not told to free too little.
  full.figures = {7000001, 3000000, 64000000, false};
  // The code picks the message from the list, and `message` holds the date that replaces {date} in
  // it.
  RunProblem refused = Problem(Kind::ListRefused, u"", kMsgListExpired);
  refused.message = u"2026-01-02 03:04 UTC";
  RunProblem report = Problem(Kind::ErrorReport, u"");
  report.message = u"'0x' is not a valid integer value";
  RunProblem malformed = Problem(Kind::ListMalformed, u"");
  malformed.message = u"bad path: ../x";
  RunProblem again = Problem(Kind::ReplacedAgain, u"");
  again.message = u"0123abcd";
  RunProblem manyMismatches = Problem(Kind::DigestMismatch, u"a.dat");
  // The count leaves out the file that is named: one path and two more give "a.dat and 2 more". A
  // mismatch puts this in the caption, a failed transfer in the text.
  manyMismatches.morePaths = {u"b.dat", u"c.dat"};
  RunProblem manyTransfers = Problem(Kind::FailedTransfer, u"a.dat");
  manyTransfers.morePaths = {u"b.dat"};
  const struct {
    RunProblem problem;
    std::u16string text;
    std::u16string caption;
    DialogIcon icon;
  } cases[] = {
      {Problem(Kind::FailedTransfer, u"data\\a.dat"), u"data\\a.dat", u"Unable to download...",
       DialogIcon::Error},
      {Problem(Kind::FailedTransfer, u""), u"", u"Unable to download...", DialogIcon::Error},
      {Problem(Kind::DigestMismatch, u"a.dat"), u"Hashes mismatch!", u"a.dat", DialogIcon::Error},
      {Problem(Kind::FileFailed, u"a.dat", 13), u"a.dat", u"13", DialogIcon::None},
      {Problem(Kind::DecoderFailed, u"BZh9", -4), u"BZh9", u"BZ_Error: -4", DialogIcon::None},
      {disk,
       u"The update needs 2 MB on the disk that holds /games, which has 2 MB free, and the "
       u"launcher keeps 1 MB of it free. Free at least 1 MB more there, then start the launcher "
       u"again.",
       u"Not enough disk space", DialogIcon::Error},
      {full,
       u"data\\a.dat\n\nThe disk holding this file has 3 MB free, and the launcher keeps 64 MB "
       u"of it free. The file needs more than 8 MB. Free at least that much disk space, then "
       u"start the launcher again.",
       u"Not enough disk space", DialogIcon::Error},
      {malformed, u"bad path: ../x", u"Error in XML file!", DialogIcon::Error},
      {refused, u"The server's update list expired on 2026-01-02 03:04 UTC: nothing was changed",
       u"Update Failed", DialogIcon::Error},
      {report, u"'0x' is not a valid integer value", u"Orvane Quillmoor", DialogIcon::Error},
      {again,
       u"This launcher was just replaced by the one the update server lists, but its digest "
       u"still differs from the list's (0123abcd). It is not replaced a second time; the files "
       u"are brought up to date as usual. If this happens on every start, tell the server's "
       u"operator.",
       u"Warning", DialogIcon::Warning},
      {Problem(Kind::GameFolderNotMade, u""), u"Nie utworzono dla run_custom", u"",
       DialogIcon::Error},
      {manyMismatches, u"Hashes mismatch!", u"a.dat and 2 more", DialogIcon::Error},
      {manyTransfers, u"a.dat and 1 more", u"Unable to download...", DialogIcon::Error},
  };
  for (const auto& c : cases) {
    // The third argument is the caption of an error report; the other kinds in the table bring
    // their own.
    const ProblemBox box = BoxFor(c.problem, english, u"Orvane Quillmoor");
    EXPECT_EQ(box.text, c.text) << Utf16ToUtf8(c.text);
    EXPECT_EQ(box.caption, c.caption) << Utf16ToUtf8(c.text);
    EXPECT_EQ(box.icon, c.icon) << Utf16ToUtf8(c.text);
  }
  // The summary's details list every held path, up to a thousand.
  RunProblem thousands = Problem(Kind::DigestMismatch, u"f0");
  // With f0 this makes 1500 files. The details list f0 to f999, a thousand paths, and count the
  // remaining 500. The line breaks in the searches below make a path match as a whole line.
  for (int i = 1; i < 1500; ++i) {
    thousands.morePaths.push_back(u"f" + Utf8ToUtf16(std::to_string(i)));
  }
  const std::u16string details = BoxFor(thousands, english, u"").details;
  EXPECT_NE(details.find(u"these 1500 files"), std::u16string::npos);
  EXPECT_NE(details.find(u"\nf999\n"), std::u16string::npos);
  EXPECT_EQ(details.find(u"\nf1000\n"), std::u16string::npos);
  EXPECT_TRUE(details.ends_with(u"\nand 500 more"));
}

}  // namespace
}  // namespace engine
