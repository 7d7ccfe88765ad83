/*
 * Turns progress calls into D-Bus signals that carry the application's URI and the changed
 * properties, and remembers the last fraction sent so that tiny steps cost no signal.
 */
#include "window/UnityTaskbar.h"

#include <QDBusMessage>
#include <QVariantMap>
#include <algorithm>
#include <cmath>

namespace window {

UnityTaskbar::UnityTaskbar(QDBusConnection bus, QString appUri)
    : bus_(std::move(bus)), appUri_(std::move(appUri)) {}

void UnityTaskbar::SetProgressState(State state) {
  // Forgets the last fraction, so the next value is sent even if it is the same.
  lastProgress_ = -1;
  Send({{"progress-visible", state == State::Normal}});
}

void UnityTaskbar::SetProgressValue(std::int64_t completed, std::int64_t total) {
  const double progress =
      total > 0 ? std::clamp(static_cast<double>(completed) / static_cast<double>(total), 0.0, 1.0)
                : 0.0;
  // A signal per visible step: a download reports its progress thousands of times.
  if (lastProgress_ >= 0 && std::abs(progress - lastProgress_) < 0.005 && progress < 1.0) {
    // lastProgress_ keeps the fraction last sent, so small steps add up: after 0.500, 0.504 is
    // dropped and 0.506 goes out.
    return;
  }
  lastProgress_ = progress;
  Send({{"progress", progress}, {"progress-visible", true}});
}

void UnityTaskbar::Send(const QVariantMap& properties) {
  QDBusMessage signal = QDBusMessage::createSignal("/com/canonical/unity/launcherentry/launcher",
                                                   "com.canonical.Unity.LauncherEntry", "Update");
  signal << appUri_ << properties;
  bus_.send(signal);
}

}  // namespace window
