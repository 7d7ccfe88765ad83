#pragma once
// Message boxes without an owner window. Each front end has its own (the Qt window shows real
// boxes, the terminal prints "caption: text" on stderr, the JSON view adds an event) and hands it
// to whatever may have to show one; nothing below the front ends keeps one of its own.
//
// A box may carry details: the technical reason behind a failure (the address, the HTTP status,
// libcurl's or the system's error text) that a player passes on to support. They never replace
// the box's own text; boxes without them show exactly as before. LoggedDialogs writes every box,
// with its details, to the support log as well.

#include <string>

namespace engine {

enum class DialogIcon { None, Error, Warning, Information };

// Receives every box shown, for the support log.
class BoxRecorder {
 public:
  virtual ~BoxRecorder() = default;
  virtual void Record(const std::u16string& text, const std::u16string& caption,
                      const std::u16string& details) = 0;
  // A failure that shows no box (Dialogs::ReportWithoutBox).
  virtual void RecordLine(const std::u16string& line) = 0;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Shows the box and returns when the user has dismissed it. Safe to call from any thread.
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
  // A box held back instead of shown: only the support log takes it.
  virtual void RecordHeldBox(const std::u16string& text, const std::u16string& caption,
                             const std::u16string& details) {
    (void)text;
    (void)caption;
    (void)details;
  }
  // A failure the launcher lets pass without a box (a link that no browser opened): one line on
  // stderr, and in the support log.
  virtual void ReportWithoutBox(const std::u16string& line);

  // With or without details, as the box has them.
  void Show(const std::u16string& text, const std::u16string& caption, DialogIcon icon,
            const std::u16string& details);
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

// Another front end's boxes, each also written to the support log (`log` may be null: none).
class LoggedDialogs final : public Dialogs {
 public:
  LoggedDialogs(Dialogs& shown, BoxRecorder* log) : shown_(shown), log_(log) {}
  void ShowMessageBox(const std::u16string& text, const std::u16string& caption,
                      DialogIcon icon) override;
  void ShowDetailedMessageBox(const std::u16string& text, const std::u16string& caption,
                              DialogIcon icon, const std::u16string& details) override;
  bool WaitsForThePlayer() const override { return shown_.WaitsForThePlayer(); }
  void RecordHeldBox(const std::u16string& text, const std::u16string& caption,
                     const std::u16string& details) override;
  void ReportWithoutBox(const std::u16string& line) override;

 private:
  Dialogs& shown_;
  BoxRecorder* log_;
};

// A failure that ends the start before a window opens: the box, and when the box waits for the
// player, the same words on stderr first, for whoever started the launcher from a terminal.
void ShowStartFailure(Dialogs& dialogs, const std::u16string& text, const std::u16string& caption,
                      DialogIcon icon, const std::u16string& details);

}  // namespace engine
