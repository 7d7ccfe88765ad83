#pragma once
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/formats/Dialogs.h"

namespace testing_support {

struct ShownBox {
  std::u16string text;
  std::u16string caption;
  engine::DialogIcon icon;
  std::u16string details;  // the technical reason, when the box has one
};

// A front end's dialogs that record every box shown, for the test to look at.
class RecordingDialogs final : public engine::Dialogs {
 public:
  void ShowMessageBox(const std::u16string& text, const std::u16string& caption,
                      engine::DialogIcon icon) override {
    ShowDetailedMessageBox(text, caption, icon, u"");
  }
  void ShowDetailedMessageBox(const std::u16string& text, const std::u16string& caption,
                              engine::DialogIcon icon, const std::u16string& details) override {
    std::chrono::milliseconds hold{};
    {
      std::lock_guard lock(mutex_);
      boxes_.push_back({text, caption, icon, details});
      hold = hold_;
    }
    std::this_thread::sleep_for(hold);  // a player who takes a while to close the box
  }
  // Every box from now on stays open this long.
  void HoldEachBox(std::chrono::milliseconds hold) {
    std::lock_guard lock(mutex_);
    hold_ = hold;
  }
  void RecordHeldBox(const std::u16string& text, const std::u16string& caption,
                     const std::u16string& details) override {
    std::lock_guard lock(mutex_);
    held_.push_back({text, caption, engine::DialogIcon::None, details});
  }
  void ReportWithoutBox(const std::u16string& line) override {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
  }
  std::vector<ShownBox> Boxes() const {
    std::lock_guard lock(mutex_);
    return boxes_;
  }
  // Boxes held back (only for the support log), and failures reported without a box.
  std::vector<ShownBox> HeldBoxes() const {
    std::lock_guard lock(mutex_);
    return held_;
  }
  std::vector<std::u16string> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<ShownBox> boxes_;
  std::vector<ShownBox> held_;
  std::vector<std::u16string> lines_;
  std::chrono::milliseconds hold_{};
};

}  // namespace testing_support
