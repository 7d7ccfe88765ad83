#pragma once
// Message boxes as Qt dialogs, always on the user-interface thread: a worker that shows one waits
// until the user has dismissed it.
//
// As desktop dialogs do, a box's caption is its primary text (bold, in the body) and its text the
// secondary text below it; window managers cut long titles short, and a box whose text is empty
// would otherwise have an empty body. The window title repeats the caption. Details, when a box
// has them, are behind the dialog's "Show Details..." button. Texts are shown as plain text:
// what a server sent can never turn into markup.

#include <QObject>
#include <memory>
#include <vector>

#include "engine/formats/Dialogs.h"

class QMessageBox;

namespace window {

class QtDialogs final : public engine::Dialogs {
 public:
  explicit QtDialogs(QObject* context) : context_(context) {}
  void ShowMessageBox(const std::u16string& text, const std::u16string& caption,
                      engine::DialogIcon icon) override;
  void ShowDetailedMessageBox(const std::u16string& text, const std::u16string& caption,
                              engine::DialogIcon icon, const std::u16string& details) override;

  // The launcher is ending (a signal stopped it): the open boxes close and no new one opens, since
  // a box would hold the end until the player closed it. On the user-interface thread.
  void StopShowing();

 private:
  QObject* context_;
  std::vector<QMessageBox*> open_;  // on the user-interface thread
  bool stopped_ = false;            // on the user-interface thread
};

// The dialog of one box, not shown yet.
std::unique_ptr<QMessageBox> BuildMessageBox(const std::u16string& text,
                                             const std::u16string& caption, engine::DialogIcon icon,
                                             const std::u16string& details);

}  // namespace window
