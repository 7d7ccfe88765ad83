#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "engine/Dialogs.h"

namespace testing_support {

struct ShownBox {
  std::u16string text;
  std::u16string caption;
  engine::DialogIcon icon;
};

// Installs itself as the process's dialogs for its lifetime and records every box shown.
class RecordingDialogs final : public engine::Dialogs {
 public:
  RecordingDialogs() { engine::SetDialogs(this); }
  ~RecordingDialogs() override { engine::SetDialogs(nullptr); }

  void ShowMessageBox(const std::u16string& text, const std::u16string& caption,
                      engine::DialogIcon icon) override {
    std::lock_guard lock(mutex_);
    boxes_.push_back({text, caption, icon});
  }
  std::vector<ShownBox> Boxes() const {
    std::lock_guard lock(mutex_);
    return boxes_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<ShownBox> boxes_;
};

}  // namespace testing_support
