#pragma once
// Message boxes of a terminal run that speaks JSON: each box goes to stderr as it always does,
// and to stdout as an "error" event.

#include "engine/formats/Dialogs.h"
#include "engine/formats/Text.h"
#include "headless/JsonEvents.h"

namespace headless {

class JsonDialogs final : public engine::Dialogs {
 public:
  explicit JsonDialogs(JsonEvents& events) : events_(events) {}

  void ShowMessageBox(const std::u16string& text, const std::u16string& caption,
                      engine::DialogIcon icon) override {
    ShowDetailedMessageBox(text, caption, icon, u"");
  }
  void ShowDetailedMessageBox(const std::u16string& text, const std::u16string& caption,
                              engine::DialogIcon icon, const std::u16string& details) override {
    if (details.empty()) {
      stderr_.ShowMessageBox(text, caption, icon);
    } else {
      stderr_.ShowDetailedMessageBox(text, caption, icon, details);
    }
    events_.Error(engine::Utf16ToUtf8(caption), engine::Utf16ToUtf8(text),
                  engine::Utf16ToUtf8(details));
  }
  // A script reads one "error" event for every failure.
  bool WaitsForThePlayer() const override { return false; }

 private:
  JsonEvents& events_;
  engine::StderrDialogs stderr_;
};

}  // namespace headless
