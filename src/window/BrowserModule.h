#pragma once
// The interface of the browser module (liblauncher-browser.so): the web view lives in a module
// of its own, loaded only when the panel is given a page, so that a launcher without a panel
// never loads the browser engine (which doubles its memory and slows its start).

#include <QRect>
#include <QUrl>
#include <functional>

class QWidget;

namespace window {

// What the module asks the launcher; all decisions stay in the launcher.
struct BrowserHooks {
  std::function<bool(bool complete)> documentComplete;  // true: show the panel now
  std::function<bool(const QUrl&)> acceptNavigation;    // false: cancelled
  std::function<bool(const QUrl& panelAddress)> acceptNewWindow;
  std::function<void()> shown;
};

class WebPanel {
 public:
  virtual ~WebPanel() = default;
  virtual void Navigate(const QUrl& url) = 0;
  virtual bool Shown() const = 0;
};

}  // namespace window

// The module's one entry point. `hooks` must outlive the panel.
extern "C" window::WebPanel* launcher_create_web_panel(QWidget* parent, const QRect& area,
                                                       const window::BrowserHooks* hooks);
