/*
 * Runs functions on the context object's thread: Synchronize waits for the result, Queue returns
 * at once, and ProcessUntil waits for a condition while still serving queued calls.
 */
#include "window/QtUiThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <exception>

namespace window {

QtUiThread::QtUiThread(QObject* context) : context_(context) {}

void QtUiThread::Synchronize(const std::function<void()>& fn) {
  if (QThread::currentThread() == context_->thread()) {
    fn();
    return;
  }
  std::exception_ptr failure;
  QMetaObject::invokeMethod(
      context_,
      [&] {
        try {
          fn();
        } catch (...) {
          // An exception must not pass through the toolkit's event loop, so it is carried back and
          // thrown again in the caller.
          failure = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (failure) {
    std::rethrow_exception(failure);
  }
}

void QtUiThread::Queue(std::function<void()> fn) {
  QMetaObject::invokeMethod(context_, std::move(fn), Qt::QueuedConnection);
}

void QtUiThread::ProcessUntil(const std::function<bool()>& done) {
  if (QThread::currentThread() != context_->thread()) {
    while (!done()) {
      QThread::msleep(10);
    }
    return;
  }
  // A worker that ends posts no event: a short timer wakes the loop to look again.
  QTimer wake;
  // Without the timer, WaitForMoreEvents could sleep on after the condition has become true.
  wake.start(10);
  while (!done()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

}  // namespace window
