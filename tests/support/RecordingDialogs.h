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

// Installs itself as the process's dialogs for its lifetime and records every box shown.
class RecordingDialogs final : public engine::Dialogs {
 public:
  RecordingDialogs() { engine::SetDialogs(this); }
  ~RecordingDialogs() override { engine::SetDialogs(nullptr); }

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
  std::vector<ShownBox> Boxes() const {
    std::lock_guard lock(mutex_);
    return boxes_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<ShownBox> boxes_;
  std::chrono::milliseconds hold_{};
};

}  // namespace testing_support
