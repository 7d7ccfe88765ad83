#pragma once
// Whether a compositing manager runs: only with one can windows be translucent. On X11 one runs
// while the selection _NET_WM_CM_S<screen> has an owner, and compositors start and stop while
// programs run, so the watch follows the selection. Other platforms (Wayland, offscreen) always
// composite.

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <functional>

namespace window {

class CompositorWatch final : public QAbstractNativeEventFilter {
 public:
  // Watches the display of the running application; `changed` is called on the user-interface
  // thread whenever a compositing manager comes or goes.
  explicit CompositorWatch(std::function<void(bool active)> changed);
  ~CompositorWatch() override;
  CompositorWatch(const CompositorWatch&) = delete;
  CompositorWatch& operator=(const CompositorWatch&) = delete;

  bool Active() const { return active_; }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  bool AskOwner() const;

  std::function<void(bool)> changed_;
  void* connection_ = nullptr;  // the application's xcb connection, or null: not X11
  std::uint32_t selection_ = 0;
  std::uint8_t selectionEvent_ = 0;  // the XFixes selection-notify event code
  bool active_ = true;
};

}  // namespace window
