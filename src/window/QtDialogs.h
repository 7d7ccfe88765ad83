#pragma once
// Message boxes as Qt dialogs, always on the user-interface thread: a worker that shows one waits
// until the user has dismissed it.

#include <QObject>

#include "engine/Dialogs.h"

namespace window {

class QtDialogs final : public engine::Dialogs {
 public:
  explicit QtDialogs(QObject* context) : context_(context) {}
  void ShowMessageBox(const std::u16string& text, const std::u16string& caption,
                      engine::DialogIcon icon) override;

 private:
  QObject* context_;
};

}  // namespace window
