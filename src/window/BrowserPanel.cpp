/*
 * Loads the browser module on the first Navigate and forwards addresses to the view it creates.
 * The view's questions come back through hooks_ to rules_. Loading is tried once; if it fails,
 * later calls do nothing.
 */
#include "window/BrowserPanel.h"

#include <dlfcn.h>

#include "platform/ExecutablePath.h"

namespace window {

std::filesystem::path DefaultBrowserModule() {
  return platform::ExecutableFolder() / "liblauncher-browser.so";
}

BrowserPanel::BrowserPanel(QWidget* parent, const QRect& area, BrowserRules::OpenExternally open,
                           engine::Dialogs& dialogs, std::function<void()> onShown,
                           std::filesystem::path module)
    : rules_(std::move(open), dialogs), parent_(parent), area_(area), module_(std::move(module)) {
  // The lambdas capture this and the module receives the address of hooks_, so the panel must stay
  // where it was built.
  hooks_.documentComplete = [this](bool complete) { return rules_.DocumentComplete(complete); };
  hooks_.acceptNavigation = [this](const QUrl& url) { return rules_.AcceptNavigation(url); };
  hooks_.acceptNewWindow = [this](const QUrl& address) { return rules_.AcceptNewWindow(address); };
  hooks_.shown = std::move(onShown);
}

BrowserPanel::~BrowserPanel() {
  // The view goes first, while the hooks and rules it may call still exist.
  view_.reset();
  // The module stays loaded: the browser engine does not support being unloaded.
}

bool BrowserPanel::Available() const {
  // Before the first try, an existing file is enough; afterwards only a created view counts.
  return view_ != nullptr || (!tried_ && std::filesystem::exists(module_));
}

void BrowserPanel::Navigate(const QUrl& url) {
  if (view_ == nullptr && !tried_) {
    tried_ = true;
    library_ = ::dlopen(module_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ != nullptr) {
      using Create = WebPanel* (*)(QWidget*, const QRect&, const BrowserHooks*);
      if (auto create = reinterpret_cast<Create>(::dlsym(library_, "launcher_create_web_panel"))) {
        view_.reset(create(parent_, area_, &hooks_));
      }
    }
  }
  if (view_ != nullptr) {
    view_->Navigate(url);
  }
}

bool BrowserPanel::Shown() const {
  return view_ != nullptr && view_->Shown();
}

}  // namespace window
