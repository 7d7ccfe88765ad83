/*
 * Passes message boxes to one process-wide implementation, held in an atomic pointer that starts
 * at the stderr printer and returns to it on null.
 */
#include "engine/Dialogs.h"

#include <atomic>
#include <cstdio>

#include "engine/Text.h"

namespace engine {
namespace {

StderrDialogs defaultDialogs;
std::atomic<Dialogs*> installed{&defaultDialogs};

}  // namespace

void StderrDialogs::ShowMessageBox(const std::u16string& text, const std::u16string& caption,
                                   DialogIcon /*icon*/) {
  // Escaping comes before the newline is added, so the line's own ending stays a real one.
  std::string line = EscapeControlCharacters(Utf16ToUtf8(caption) + ": " + Utf16ToUtf8(text));
  line += "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void SetDialogs(Dialogs* dialogs) {
  installed.store(dialogs ? dialogs : &defaultDialogs);
}

void ShowMessageBox(const std::u16string& text, const std::u16string& caption, DialogIcon icon) {
  installed.load()->ShowMessageBox(text, caption, icon);
}

}  // namespace engine
