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
  // Whether a box waits until the player closes it (a window's does; a line in a terminal does
  // not). Only boxes that wait are ever held back (engine/run/RunBoxes).
  virtual bool WaitsForThePlayer() const { return true; }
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
  bool WaitsForThePlayer() const override { return false; }
};

// Receives every box shown, for the support log.
class BoxRecorder {
 public:
  virtual ~BoxRecorder() = default;
  virtual void Record(const std::u16string& text, const std::u16string& caption,
                      const std::u16string& details) = 0;
  // A failure that shows no box (ReportWithoutBox).
  virtual void RecordLine(const std::u16string& line) = 0;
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

// Whether the installed dialogs wait for the player (Dialogs::WaitsForThePlayer).
bool BoxesWaitForThePlayer();
// A box held back instead of shown: it still goes to the support log.
void RecordHeldMessageBox(const std::u16string& text, const std::u16string& caption,
                          const std::u16string& details);

// A failure the launcher lets pass without a box (a link that no browser opened): one line on
// stderr and in the support log, for whoever looks into it. Safe to call from any thread.
void ReportWithoutBox(const std::u16string& line);

// Shows a box through the installed dialogs. Safe to call from any thread.
void ShowMessageBox(const std::u16string& text, const std::u16string& caption, DialogIcon icon);
void ShowMessageBox(const std::u16string& text, const std::u16string& caption, DialogIcon icon,
                    const std::u16string& details);

// A failure that ends the start before a window opens: the box, and when the box is a window's,
// the same words on stderr, for whoever started the launcher from a terminal.
void ShowStartFailure(const std::u16string& text, const std::u16string& caption, DialogIcon icon,
                      const std::u16string& details);

}  // namespace engine
