#pragma once
// Message boxes without an owner window. The front end installs its own implementation (the Qt
// window shows real boxes, headless mode prints "caption: text" on stderr); the default prints.
//
// A box may carry details: the technical reason behind a failure (the address, the HTTP status,
// libcurl's or the system's error text) that a player passes on to support. They never replace
// the box's own text; boxes without them show exactly as before. Every box, with its details, is
// also written to the support log when one is installed.

#include <string>

namespace engine {

enum class DialogIcon { None, Error, Warning, Information };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Shows the box and returns when the user has dismissed it.
  virtual void ShowMessageBox(const std::u16string& text, const std::u16string& caption,
                              DialogIcon icon) = 0;
  // The same with details; by default the details are left out.
  virtual void ShowDetailedMessageBox(const std::u16string& text, const std::u16string& caption,
                                      DialogIcon icon, const std::u16string& details) {
    (void)details;
    ShowMessageBox(text, caption, icon);
  }
};

// Prints "caption: text" as one line on stderr, and the details on the lines after it, indented.
// Control characters (a server's bytes can reach a box) are written as \xNN so that they cannot
// drive the terminal.
class StderrDialogs final : public Dialogs {
 public:
  void ShowMessageBox(const std::u16string& text, const std::u16string& caption,
                      DialogIcon icon) override;
  void ShowDetailedMessageBox(const std::u16string& text, const std::u16string& caption,
                              DialogIcon icon, const std::u16string& details) override;
};

// Receives every box shown, for the support log.
class BoxRecorder {
 public:
  virtual ~BoxRecorder() = default;
  virtual void Record(const std::u16string& text, const std::u16string& caption,
                      const std::u16string& details) = 0;
};

// Installs the process-wide dialogs; nullptr restores the default (StderrDialogs). The caller
// keeps ownership and keeps the object alive while it is installed.
// Returns the dialogs installed before (nullptr: the default ones), to put back afterwards.
Dialogs* SetDialogs(Dialogs* dialogs);
// Installs the process-wide recorder of boxes (nullptr: none), under the same terms.
void SetBoxRecorder(BoxRecorder* recorder);

// Records every box with `recorder` (may be null) for as long as it exists.
class BoxRecording {
 public:
  explicit BoxRecording(BoxRecorder* recorder) { SetBoxRecorder(recorder); }
  ~BoxRecording() { SetBoxRecorder(nullptr); }
  BoxRecording(const BoxRecording&) = delete;
  BoxRecording& operator=(const BoxRecording&) = delete;
};

// Shows a box through the installed dialogs. Safe to call from any thread.
void ShowMessageBox(const std::u16string& text, const std::u16string& caption, DialogIcon icon);
void ShowMessageBox(const std::u16string& text, const std::u16string& caption, DialogIcon icon,
                    const std::u16string& details);

}  // namespace engine
