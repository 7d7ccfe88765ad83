/*
 * Shows messages on the standard error stream, or records them in a log and passes them on to
 * another Dialogs. Show picks the plain or the detailed box by whether details are present.
 * LoggedDialogs wraps the object that really shows the box, and its log may be null, in which case
 * it only forwards.
 */
#include "engine/formats/Dialogs.h"

#include <cstdio>

#include "engine/formats/Text.h"

namespace engine {
namespace {

void Print(std::string text) {
  text = EscapeControlCharacters(text);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void Dialogs::ReportWithoutBox(const std::u16string& line) {
  Print(Utf16ToUtf8(line) + "\n");
}

void Dialogs::Show(const std::u16string& text, const std::u16string& caption, DialogIcon icon,
                   const std::u16string& details) {
  if (details.empty()) {
    ShowMessageBox(text, caption, icon);
  } else {
    ShowDetailedMessageBox(text, caption, icon, details);
  }
}

void StderrDialogs::ShowMessageBox(const std::u16string& text, const std::u16string& caption,
                                   DialogIcon /*icon*/) {
  Print(Utf16ToUtf8(caption) + ": " + Utf16ToUtf8(text) + "\n");
}

void StderrDialogs::ShowDetailedMessageBox(const std::u16string& text,
                                           const std::u16string& caption, DialogIcon icon,
                                           const std::u16string& details) {
  // The caption and text come first, then the details, indented by two blanks after each line
  // break so that they read as part of the same message.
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

void LoggedDialogs::ShowMessageBox(const std::u16string& text, const std::u16string& caption,
                                   DialogIcon icon) {
  // Sharing the detailed path keeps the recording in one place; the empty details make Show choose
  // the plain box again.
  ShowDetailedMessageBox(text, caption, icon, u"");
}

void LoggedDialogs::ShowDetailedMessageBox(const std::u16string& text,
                                           const std::u16string& caption, DialogIcon icon,
                                           const std::u16string& details) {
  // The record is made before the box is shown, so it exists even while a box is still waiting for
  // an answer.
  if (log_ != nullptr) {
    log_->Record(text, caption, details);
  }
  shown_.Show(text, caption, icon, details);
}

// Only records the box and does not show it, unlike the two methods above.
void LoggedDialogs::RecordHeldBox(const std::u16string& text, const std::u16string& caption,
                                  const std::u16string& details) {
  if (log_ != nullptr) {
    log_->Record(text, caption, details);
  }
}

void LoggedDialogs::ReportWithoutBox(const std::u16string& line) {
  if (log_ != nullptr) {
    log_->RecordLine(line);
  }
  shown_.ReportWithoutBox(line);
}

void ShowStartFailure(Dialogs& dialogs, const std::u16string& text, const std::u16string& caption,
                      DialogIcon icon, const std::u16string& details) {
  // The terminal first: the box waits for the player.
  if (dialogs.WaitsForThePlayer()) {
    // Dialogs that do not wait get no extra terminal copy; they receive the message once, through
    // the call below.
    StderrDialogs().Show(text, caption, icon, details);
  }
  dialogs.Show(text, caption, icon, details);
}

}  // namespace engine
