#pragma once
// Message boxes without an owner window. The front end installs its own implementation (the Qt
// window shows real boxes, headless mode prints "caption: text" on stderr); the default prints.

#include <string>

namespace engine {

enum class DialogIcon { None, Error, Warning, Information };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Shows the box and returns when the user has dismissed it.
  virtual void ShowMessageBox(const std::u16string& text, const std::u16string& caption,
                              DialogIcon icon) = 0;
};

// Prints "caption: text" as one line on stderr. Control characters (a server's bytes can reach
// a box) are written as \xNN so that they cannot drive the terminal.
class StderrDialogs final : public Dialogs {
 public:
  void ShowMessageBox(const std::u16string& text, const std::u16string& caption,
                      DialogIcon icon) override;
};

// Installs the process-wide dialogs; nullptr restores the default (StderrDialogs). The caller
// keeps ownership and keeps the object alive while it is installed.
void SetDialogs(Dialogs* dialogs);

// Shows a box through the installed dialogs. Safe to call from any thread.
void ShowMessageBox(const std::u16string& text, const std::u16string& caption, DialogIcon icon);

}  // namespace engine
