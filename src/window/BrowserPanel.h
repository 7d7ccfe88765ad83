#pragma once
// The embedded browser panel: hidden until its first page has completed, then in front; from
// then on it keeps that page and hands every further navigation to the desktop's browser.

#include <QObject>
#include <QRect>
#include <QUrl>
#include <functional>
#include <memory>

class QWidget;

namespace window {

// The panel's rules, apart from any browser engine.
class BrowserRules {
 public:
  using OpenExternally = std::function<void(const QUrl&)>;
  explicit BrowserRules(OpenExternally open) : open_(std::move(open)) {}

  bool Loaded() const { return loaded_; }
  // A page finished loading; true when the panel is to be shown now (the first complete page).
  bool DocumentComplete(bool complete);
  // Whether a navigation may go ahead inside the panel. After the first page it may not: the
  // address goes to the desktop's browser instead (http and https only).
  bool AcceptNavigation(const QUrl& url);
  // Whether a request for a new window may take its usual course. After the first page it may
  // not: the panel's own address is shown in a "NewWindow2" box instead.
  bool AcceptNewWindow(const QUrl& panelAddress);

 private:
  OpenExternally open_;
  bool loaded_ = false;
};

// The panel itself: a web view in `area` of `parent` when Qt WebEngine is built in, else none.
class BrowserPanel {
 public:
  virtual ~BrowserPanel() = default;
  virtual void Navigate(const QUrl& url) = 0;
  virtual bool Shown() const = 0;
  virtual const BrowserRules& Rules() const = 0;
};

// Nothing when this build has no browser engine.
std::unique_ptr<BrowserPanel> CreateBrowserPanel(QWidget* parent, const QRect& area,
                                                 BrowserRules::OpenExternally open,
                                                 std::function<void()> onShown);

// http and https addresses go to the desktop's browser; anything else is not opened.
void OpenInDesktopBrowser(const QUrl& url);

// The link buttons' addresses: http and https to the browser, mailto to the mail program.
void OpenLinkAddress(const QUrl& url);

}  // namespace window
