// The browser module: the panel's web view on Qt WebEngine. Every decision is the launcher's,
// asked through the hooks.

#include <QWebEnginePage>
#include <QWebEngineView>

#include "window/BrowserModule.h"

namespace {

class Page final : public QWebEnginePage {
 public:
  Page(const window::BrowserHooks& hooks, QObject* parent)
      : QWebEnginePage(parent), hooks_(hooks) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    // Pages inside the page (frames) keep loading; the panel's own page is what stays.
    return !isMainFrame || hooks_.acceptNavigation(url);
  }
  QWebEnginePage* createWindow(WebWindowType) override {
    hooks_.acceptNewWindow(this->url());
    return nullptr;  // no new windows, before or after the first page
  }

 private:
  const window::BrowserHooks& hooks_;
};

class WebEnginePanel final : public window::WebPanel {
 public:
  WebEnginePanel(QWidget* parent, const QRect& area, const window::BrowserHooks& hooks)
      : hooks_(hooks), view_(new QWebEngineView(parent)) {
    view_->setPage(new Page(hooks_, view_));
    view_->setGeometry(area);
    view_->hide();
    QObject::connect(view_, &QWebEngineView::loadFinished, view_, [this](bool ok) {
      if (hooks_.documentComplete(ok)) {
        view_->show();
        view_->raise();
        hooks_.shown();
      }
    });
  }
  ~WebEnginePanel() override { delete view_; }

  void Navigate(const QUrl& url) override { view_->load(url); }
  bool Shown() const override { return view_->isVisible(); }

 private:
  const window::BrowserHooks& hooks_;
  QWebEngineView* view_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) window::WebPanel* launcher_create_web_panel(
    QWidget* parent, const QRect& area, const window::BrowserHooks* hooks) {
  return new WebEnginePanel(parent, area, *hooks);
}
