#include "engine/formats/Dialogs.h"

#include <atomic>
#include <cstdio>

#include "engine/formats/Text.h"

namespace engine {
namespace {

StderrDialogs defaultDialogs;
std::atomic<Dialogs*> installed{&defaultDialogs};
std::atomic<BoxRecorder*> recorder{nullptr};

void Print(std::string text) {
  text = EscapeControlCharacters(text);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void StderrDialogs::ShowMessageBox(const std::u16string& text, const std::u16string& caption,
                                   DialogIcon /*icon*/) {
  Print(Utf16ToUtf8(caption) + ": " + Utf16ToUtf8(text) + "\n");
}

void StderrDialogs::ShowDetailedMessageBox(const std::u16string& text,
                                           const std::u16string& caption, DialogIcon icon,
                                           const std::u16string& details) {
  ShowMessageBox(text, caption, icon);
  std::string indented = "  ";
  for (const char c : Utf16ToUtf8(details)) {
    indented += c;
    if (c == '\n') {
      indented += "  ";
    }
  }
  Print(indented + "\n");
}

Dialogs* SetDialogs(Dialogs* dialogs) {
  Dialogs* const previous = installed.exchange(dialogs ? dialogs : &defaultDialogs);
  return previous == &defaultDialogs ? nullptr : previous;
}

void SetBoxRecorder(BoxRecorder* boxRecorder) {
  recorder.store(boxRecorder);
}

bool BoxesWaitForThePlayer() {
  return installed.load()->WaitsForThePlayer();
}

void RecordHeldMessageBox(const std::u16string& text, const std::u16string& caption,
                          const std::u16string& details) {
  if (BoxRecorder* log = recorder.load()) {
    log->Record(text, caption, details);
  }
}

void ReportWithoutBox(const std::u16string& line) {
  if (BoxRecorder* log = recorder.load()) {
    log->RecordLine(line);
  }
  Print(Utf16ToUtf8(line) + "\n");
}

void ShowMessageBox(const std::u16string& text, const std::u16string& caption, DialogIcon icon) {
  ShowMessageBox(text, caption, icon, u"");
}

void ShowMessageBox(const std::u16string& text, const std::u16string& caption, DialogIcon icon,
                    const std::u16string& details) {
  if (BoxRecorder* log = recorder.load()) {
    log->Record(text, caption, details);
  }
  if (details.empty()) {
    installed.load()->ShowMessageBox(text, caption, icon);
  } else {
    installed.load()->ShowDetailedMessageBox(text, caption, icon, details);
  }
}

void ShowStartFailure(const std::u16string& text, const std::u16string& caption, DialogIcon icon,
                      const std::u16string& details) {
  // The terminal first: the box waits for the player.
  if (BoxesWaitForThePlayer()) {
    StderrDialogs().ShowDetailedMessageBox(text, caption, icon, details);
  }
  ShowMessageBox(text, caption, icon, details);
}

}  // namespace engine
