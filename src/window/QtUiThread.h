#pragma once
// The user-interface thread of a Qt application: calls from workers are queued into the event
// loop of the application's thread (one queue, so they run in order).

#include <QObject>

#include "engine/run/UiThread.h"

namespace window {

class QtUiThread final : public engine::UiThread {
 public:
  // `context` lives in the user-interface thread (the application object will do).
  explicit QtUiThread(QObject* context);

  void Synchronize(const std::function<void()>& fn) override;
  void Queue(std::function<void()> fn) override;
  void ProcessUntil(const std::function<bool()>& done) override;

 private:
  QObject* context_;
};

}  // namespace window
