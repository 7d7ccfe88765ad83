#pragma once
// The boxes of one update run. A run can meet the same failure again and again (a publish that
// lands mid-run gives hundreds of "Hashes mismatch!", a hostile server thousands), and a player
// would have to close every box. Of each kind of the launcher's own boxes, the first two of a run
// show as they always have; the rest of that kind are held back (each still goes to the support
// log) and shown as one box when the run ends: the same text, "<first held path> and N more" in
// place of the path, and every held path in its details.
//
// The kinds: "Hashes mismatch!" (the path is the caption), "Unable to download..." (the path is
// the text), and a file error (the caption a decimal system error code, the text the path), one
// kind for each code. Other boxes always show. Only boxes that wait for the player are held: a
// terminal prints every box as its line, and the JSON view gives one event for every failure.
//
// A run that was asked to stop shows no more boxes (each still goes to the support log): a box
// would hold the stop up until the player closed it.

#include <cstddef>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/formats/Dialogs.h"

namespace engine {

class RunBoxes {
 public:
  // Boxes of kinds shown this often in a run before the rest are held.
  static constexpr int kShownOfAKind = 2;
  // The most held paths the summary's details list by name.
  static constexpr std::size_t kMostListed = 1000;

  // `stop` is the run's.
  explicit RunBoxes(std::stop_token stop) : stop_(std::move(stop)) {}

  // Shows the box, or holds it back. From any of the run's threads.
  void Show(const std::u16string& text, const std::u16string& caption, DialogIcon icon,
            const std::u16string& details);
  // At the run's end: one box for each kind that held boxes back, in the order the kinds first
  // came.
  void ShowHeld();

 private:
  struct Box {
    std::u16string text;
    std::u16string caption;
    DialogIcon icon;
    std::u16string details;
  };
  enum class Kind { Mismatch, Download, FileError };
  struct Group {
    Kind kind;
    std::u16string key;  // what tells the group's boxes from others: its fixed text or caption
    int shown = 0;
    Box firstHeld;
    std::vector<std::u16string> heldPaths;
  };

  // The box's group (made when it is the first of its kind), or null when it is of no kind.
  Group* GroupOf(const std::u16string& text, const std::u16string& caption);
  static Box Summary(const Group& group);

  std::stop_token stop_;
  std::mutex mutex_;
  std::vector<Group> groups_;  // under mutex_; a handful at most
};

}  // namespace engine
