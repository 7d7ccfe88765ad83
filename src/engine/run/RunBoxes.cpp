#include "engine/run/RunBoxes.h"

#include <algorithm>
#include <optional>

#include "engine/formats/Text.h"

namespace engine {
namespace {

constexpr const char16_t* kMismatch = u"Hashes mismatch!";
constexpr const char16_t* kUnableToDownload = u"Unable to download...";

bool IsSystemErrorCode(const std::u16string& caption) {
  return !caption.empty() && caption.size() <= 10 &&
         std::all_of(caption.begin(), caption.end(),
                     [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

RunBoxes::Group* RunBoxes::GroupOf(const std::u16string& text, const std::u16string& caption) {
  std::optional<Kind> kind;
  std::u16string key;
  if (text == kMismatch) {
    kind = Kind::Mismatch;
    key = text;
  } else if (caption == kUnableToDownload) {
    kind = Kind::Download;
    key = caption;
  } else if (IsSystemErrorCode(caption)) {
    kind = Kind::FileError;
    key = caption;
  }
  if (!kind) {
    return nullptr;
  }
  for (Group& group : groups_) {
    if (group.kind == *kind && group.key == key) {
      return &group;
    }
  }
  Group& group = groups_.emplace_back();
  group.kind = *kind;
  group.key = key;
  return &group;
}

void RunBoxes::Show(const std::u16string& text, const std::u16string& caption, DialogIcon icon,
                    const std::u16string& details) {
  if (stop_.stop_requested()) {
    RecordHeldMessageBox(text, caption, details);
    return;
  }
  if (BoxesWaitForThePlayer()) {
    std::unique_lock lock(mutex_);
    if (Group* group = GroupOf(text, caption); group != nullptr) {
      if (group->shown < kShownOfAKind) {
        ++group->shown;
      } else {
        if (group->heldPaths.empty()) {
          group->firstHeld = {text, caption, icon, details};
        }
        group->heldPaths.push_back(group->kind == Kind::Mismatch ? caption : text);
        lock.unlock();
        RecordHeldMessageBox(text, caption, details);
        return;
      }
    }
  }
  ShowMessageBox(text, caption, icon, details);
}

RunBoxes::Box RunBoxes::Summary(const Group& group) {
  const std::size_t held = group.heldPaths.size();
  if (held == 1) {
    return group.firstHeld;  // a box of its own says it best
  }
  const std::u16string named =
      group.heldPaths.front() + u" and " + Utf8ToUtf16(std::to_string(held - 1)) + u" more";
  std::u16string details = u"The same failure, for these " + Utf8ToUtf16(std::to_string(held)) +
                           u" files (the support log has each one with its reason):";
  for (std::size_t i = 0; i < held && i < kMostListed; ++i) {
    details += u"\n" + group.heldPaths[i];
  }
  if (held > kMostListed) {
    details += u"\nand " + Utf8ToUtf16(std::to_string(held - kMostListed)) + u" more";
  }
  const Box& first = group.firstHeld;
  if (group.kind == Kind::Mismatch) {
    return {first.text, named, first.icon, details};
  }
  return {named, first.caption, first.icon, details};
}

void RunBoxes::ShowHeld() {
  std::vector<Box> summaries;
  {
    const std::lock_guard lock(mutex_);
    for (const Group& group : groups_) {
      if (!group.heldPaths.empty()) {
        summaries.push_back(Summary(group));
      }
    }
  }
  for (const Box& box : summaries) {
    if (stop_.stop_requested()) {
      return;  // each held box is in the support log already
    }
    ShowMessageBox(box.text, box.caption, box.icon, box.details);
  }
}

}  // namespace engine
