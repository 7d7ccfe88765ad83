#pragma once
// The embedded browser panel: hidden until its first page has completed, then in front; from
// then on it keeps that page and hands every further navigation to the desktop's browser.

#include <QRect>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <memory>

#include "engine/formats/Dialogs.h"
#include "window/BrowserModule.h"

class QWidget;

namespace window {

// The panel's rules, apart from any browser engine.
class BrowserRules {
 public:
  using OpenExternally = std::function<void(const QUrl&)>;
  // `dialogs` shows the box of a new window.
  BrowserRules(OpenExternally open, engine::Dialogs& dialogs)
      : open_(std::move(open)), dialogs_(dialogs) {}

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
  engine::Dialogs& dialogs_;
  bool loaded_ = false;
};

// The panel in `area` of `parent`. Its web view comes from the browser module, loaded with the
// first page the panel is asked to open; without the module the panel stays hidden.
class BrowserPanel {
 public:
  BrowserPanel(QWidget* parent, const QRect& area, BrowserRules::OpenExternally open,
               engine::Dialogs& dialogs, std::function<void()> onShown,
               std::filesystem::path module);
  ~BrowserPanel();

  void Navigate(const QUrl& url);
  bool Shown() const;
  const BrowserRules& Rules() const { return rules_; }
  // False when the module could not be loaded (this build or installation has no browser).
  bool Available() const;

 private:
  BrowserRules rules_;
  BrowserHooks hooks_;
  QWidget* parent_;
  QRect area_;
  std::filesystem::path module_;
  void* library_ = nullptr;
  std::unique_ptr<WebPanel> view_;
  bool tried_ = false;
};

// Where the launcher looks for the browser module: beside its executable.
std::filesystem::path DefaultBrowserModule();

// http and https addresses go to the desktop's browser; anything else is not opened. An address
// that no program took is reported without a box through `dialogs`.
void OpenInDesktopBrowser(const QUrl& url, engine::Dialogs& dialogs);

// The link buttons' addresses: http and https to the browser, mailto to the mail program.
void OpenLinkAddress(const QUrl& url, engine::Dialogs& dialogs);

}  // namespace window
