#include <QDesktopServices>

#include "engine/formats/Dialogs.h"
#include "window/BrowserPanel.h"

namespace window {

bool BrowserRules::DocumentComplete(bool complete) {
  if (!complete || loaded_) {
    return false;
  }
  loaded_ = true;
  return true;
}

bool BrowserRules::AcceptNavigation(const QUrl& url) {
  if (!loaded_) {
    return true;
  }
  open_(url);
  return false;
}

bool BrowserRules::AcceptNewWindow(const QUrl& panelAddress) {
  if (!loaded_) {
    return true;
  }
  engine::ShowMessageBox(panelAddress.toString().toStdU16String(), u"NewWindow2",
                         engine::DialogIcon::Information);
  return false;
}

void OpenLinkAddress(const QUrl& url) {
  if (url.scheme().toLower() == "mailto") {
    QDesktopServices::openUrl(url);
  } else {
    OpenInDesktopBrowser(url);
  }
}

void OpenInDesktopBrowser(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if (scheme == "http" || scheme == "https") {
    QDesktopServices::openUrl(url);
  }
}

}  // namespace window
