#pragma once
// Progress on the taskbar button: the Unity launcher-entry signal on the session bus, which
// docks and panels of the common desktops show on the application's icon.

#include <QDBusConnection>
#include <QString>

#include "window/Taskbar.h"

namespace window {

class UnityTaskbar final : public Taskbar {
 public:
  // `appUri` names the application as its desktop entry does: "application://name.desktop".
  UnityTaskbar(QDBusConnection bus, QString appUri);

  void SetProgressState(State state) override;
  void SetProgressValue(std::int64_t completed, std::int64_t total) override;

 private:
  void Send(const QVariantMap& properties);

  QDBusConnection bus_;
  QString appUri_;
  double lastProgress_ = -1;  // what was last sent; -1 none
};

}  // namespace window
