#include "window/QtDialogs.h"

#include <QMessageBox>
#include <QThread>

namespace window {
namespace {

QMessageBox::Icon ToQt(engine::DialogIcon icon) {
  switch (icon) {
    case engine::DialogIcon::Error:
      return QMessageBox::Critical;
    case engine::DialogIcon::Warning:
      return QMessageBox::Warning;
    case engine::DialogIcon::Information:
      return QMessageBox::Information;
    case engine::DialogIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

void QtDialogs::ShowMessageBox(const std::u16string& text, const std::u16string& caption,
                               engine::DialogIcon icon) {
  auto show = [&] {
    QMessageBox box(ToQt(icon), QString::fromStdU16String(caption), QString::fromStdU16String(text),
                    QMessageBox::Ok);
    box.exec();
  };
  if (QThread::currentThread() == context_->thread()) {
    show();
  } else {
    QMetaObject::invokeMethod(context_, show, Qt::BlockingQueuedConnection);
  }
}

}  // namespace window
