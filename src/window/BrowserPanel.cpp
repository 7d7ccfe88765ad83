#include "window/BrowserPanel.h"

#ifdef LAUNCHER_HAS_WEBENGINE
#include <QWebEnginePage>
#include <QWebEngineView>
#endif

namespace window {

#ifdef LAUNCHER_HAS_WEBENGINE
namespace {

class Page final : public QWebEnginePage {
 public:
  Page(BrowserRules& rules, QObject* parent) : QWebEnginePage(parent), rules_(rules) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    return !isMainFrame || rules_.AcceptNavigation(url);
  }
  QWebEnginePage* createWindow(WebWindowType) override {
    rules_.AcceptNewWindow(this->url());
    return nullptr;  // no new windows, before or after the first page
  }

 private:
  BrowserRules& rules_;
};

// The web view comes to life with the first page it is asked to open: the browser engine is
// large, and a panel that never opens a page needs none of it.
class WebEnginePanel final : public BrowserPanel {
 public:
  WebEnginePanel(QWidget* parent, const QRect& area, BrowserRules::OpenExternally open,
                 std::function<void()> onShown)
      : rules_(std::move(open)), parent_(parent), area_(area), onShown_(std::move(onShown)) {}
  ~WebEnginePanel() override { delete view_; }

  void Navigate(const QUrl& url) override {
    if (view_ == nullptr) {
      view_ = new QWebEngineView(parent_);
      view_->setPage(new Page(rules_, view_));
      view_->setGeometry(area_);
      view_->hide();
      QObject::connect(view_, &QWebEngineView::loadFinished, view_, [this](bool ok) {
        if (rules_.DocumentComplete(ok)) {
          view_->show();
          view_->raise();
          onShown_();
        }
      });
    }
    view_->load(url);
  }
  bool Shown() const override { return view_ != nullptr && view_->isVisible(); }
  const BrowserRules& Rules() const override { return rules_; }

 private:
  BrowserRules rules_;
  QWidget* parent_;
  QRect area_;
  std::function<void()> onShown_;
  QWebEngineView* view_ = nullptr;
};

}  // namespace

std::unique_ptr<BrowserPanel> CreateBrowserPanel(QWidget* parent, const QRect& area,
                                                 BrowserRules::OpenExternally open,
                                                 std::function<void()> onShown) {
  return std::make_unique<WebEnginePanel>(parent, area, std::move(open), std::move(onShown));
}

#else

std::unique_ptr<BrowserPanel> CreateBrowserPanel(QWidget*, const QRect&,
                                                 BrowserRules::OpenExternally,
                                                 std::function<void()>) {
  return nullptr;
}

#endif

}  // namespace window
