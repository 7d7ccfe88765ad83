/*
 * Shows the launcher's message boxes from whichever thread asks, running each one on the context
 * object's thread. The plain form passes empty details to the detailed one, which builds the box,
 * lists it as open and runs it until it is dismissed. The list and the stop flag need no lock
 * because only that thread touches them.
 */
#include "window/QtDialogs.h"

#include <QLabel>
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

std::unique_ptr<QMessageBox> BuildMessageBox(const std::u16string& text,
                                             const std::u16string& caption, engine::DialogIcon icon,
                                             const std::u16string& details) {
  const QString primary = QString::fromStdU16String(caption);
  const QString secondary = QString::fromStdU16String(text);
  auto box = std::make_unique<QMessageBox>(ToQt(icon), primary, QString(), QMessageBox::Ok);
  box->setTextFormat(Qt::RichText);
  // The body is rich text for the bold type alone, so the caption is escaped first.
  box->setText("<b>" + primary.toHtmlEscaped() + "</b>");
  if (!secondary.isEmpty()) {
    box->setInformativeText(secondary);
    // The toolkit creates this label in setInformativeText, so it can be looked up only
    // afterwards.
    if (auto* label = box->findChild<QLabel*>("qt_msgbox_informativelabel")) {
      label->setTextFormat(Qt::PlainText);
    }
  }
  if (!details.empty()) {
    box->setDetailedText(QString::fromStdU16String(details));
  }
  return box;
}

void QtDialogs::ShowMessageBox(const std::u16string& text, const std::u16string& caption,
                               engine::DialogIcon icon) {
  ShowDetailedMessageBox(text, caption, icon, u"");
}

void QtDialogs::ShowDetailedMessageBox(const std::u16string& text, const std::u16string& caption,
                                       engine::DialogIcon icon, const std::u16string& details) {
  auto show = [&] {
    // Tested when the box's turn comes, so one still queued at the stop does not open.
    if (stopped_) {
      return;
    }
    const auto box = BuildMessageBox(text, caption, icon, details);
    open_.push_back(box.get());
    box->exec();
    std::erase(open_, box.get());
  };
  if (QThread::currentThread() == context_->thread()) {
    show();
  } else {
    // Blocking keeps the captured references valid; on the context's own thread it would deadlock,
    // hence the direct call above.
    QMetaObject::invokeMethod(context_, show, Qt::BlockingQueuedConnection);
  }
}

void QtDialogs::StopShowing() {
  stopped_ = true;
  for (QMessageBox* box : open_) {
    // Each exec returns only after this loop, so no box leaves the list during it.
    box->done(QMessageBox::Ok);
  }
}

}  // namespace window
