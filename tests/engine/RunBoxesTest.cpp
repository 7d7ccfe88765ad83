#include "engine/run/RunBoxes.h"

#include <gtest/gtest.h>

#include <stop_token>

#include "engine/formats/Text.h"
#include "support/RecordingDialogs.h"

namespace engine {
namespace {

using testing_support::ShownBox;

struct Failure {
  std::u16string text;
  std::u16string caption;
};

// Three boxes of each of the launcher's kinds, and of boxes that are no kind: which show while
// the run goes on, and what the run's end shows of the rest.
TEST(RunBoxes, EachKindShowsTwiceAndTheRestAsOneBoxAtTheEnd) {
  const struct {
    const char* name;
    std::vector<Failure> boxes;
    Failure summary;       // what the end shows; empty: nothing
    bool detailsListHeld;  // the summary's details name the held paths
  } cases[] = {
      {"mismatch: the path is the caption",
       {{u"Hashes mismatch!", u"a.dat"},
        {u"Hashes mismatch!", u"b.dat"},
        {u"Hashes mismatch!", u"c.dat"},
        {u"Hashes mismatch!", u"d.dat"}},
       {u"Hashes mismatch!", u"c.dat and 1 more"},
       true},
      {"download: the path is the text",
       {{u"a.dat", u"Unable to download..."},
        {u"b.dat", u"Unable to download..."},
        {u"c.dat", u"Unable to download..."},
        {u"d.dat", u"Unable to download..."},
        {u"e.dat", u"Unable to download..."}},
       {u"c.dat and 2 more", u"Unable to download..."},
       true},
      {"one held box shows as itself",
       {{u"a.dat", u"13"}, {u"b.dat", u"13"}, {u"c.dat", u"13"}},
       {u"c.dat", u"13"},
       false},
      {"each system error code is a kind of its own",
       {{u"a.dat", u"13"}, {u"b.dat", u"2"}, {u"c.dat", u"13"}, {u"d.dat", u"2"}},
       {},
       false},
      {"other boxes always show",
       {{u"x", u"Error"}, {u"x", u"Error"}, {u"x", u"Error"}, {u"x", u"Error in XML file!"}},
       {},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::RecordingDialogs dialogs;
    std::stop_source stop;
    RunBoxes boxes(stop.get_token());
    for (const auto& box : c.boxes) {
      boxes.Show(box.text, box.caption, DialogIcon::Error, u"");
    }
    const std::size_t shownDuringRun = dialogs.Boxes().size();
    boxes.ShowHeld();
    const std::vector<ShownBox> shown = dialogs.Boxes();
    if (c.summary.text.empty()) {
      EXPECT_EQ(shown.size(), c.boxes.size());
      continue;
    }
    ASSERT_EQ(shownDuringRun + 1, shown.size());
    EXPECT_EQ(shown.back().text, c.summary.text);
    EXPECT_EQ(shown.back().caption, c.summary.caption);
    for (std::size_t i = 0; i < c.boxes.size(); ++i) {
      const Failure& box = c.boxes[i];
      const std::u16string& path = box.text == u"Hashes mismatch!" ? box.caption : box.text;
      const bool held = i >= 2;
      const bool listed = shown.back().details.find(u"\n" + path) != std::u16string::npos;
      EXPECT_EQ(listed, held && c.detailsListHeld) << Utf16ToUtf8(path);
    }
  }
}

// A run asked to stop shows nothing more: a box would hold the stop up.
TEST(RunBoxes, AStoppedRunShowsNoBox) {
  testing_support::RecordingDialogs dialogs;
  std::stop_source stop;
  RunBoxes boxes(stop.get_token());
  for (int i = 0; i < 3; ++i) {
    boxes.Show(u"Hashes mismatch!", u"a" + Utf8ToUtf16(std::to_string(i)), DialogIcon::Error, u"");
  }
  stop.request_stop();
  boxes.Show(u"x", u"Error", DialogIcon::Error, u"");
  boxes.ShowHeld();
  EXPECT_EQ(dialogs.Boxes().size(), 2u);
}

}  // namespace
}  // namespace engine
