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
  dialogs_.ShowMessageBox(panelAddress.toString().toStdU16String(), u"NewWindow2",
                          engine::DialogIcon::Information);
  return false;
}

namespace {

// The longest address a report names in full: a page may link to anything.
constexpr qsizetype kMostShown = 1000;

// Hands the address to the desktop. The player sees nothing when no program takes it (the
// launcher lets that pass without a box), so the address goes to stderr and the support log.
void Open(const QUrl& url, const char16_t* program, engine::Dialogs& dialogs) {
  if (QDesktopServices::openUrl(url)) {
    return;
  }
  QString address = url.toString();
  if (address.size() > kMostShown) {
    address = address.left(kMostShown) + QStringLiteral("...");
  }
  dialogs.ReportWithoutBox(u"No " + std::u16string(program) + u" could open the link " +
                           address.toStdU16String());
}

}  // namespace

void OpenLinkAddress(const QUrl& url, engine::Dialogs& dialogs) {
  if (url.scheme().toLower() == "mailto") {
    Open(url, u"mail program", dialogs);
  } else {
    OpenInDesktopBrowser(url, dialogs);
  }
}

void OpenInDesktopBrowser(const QUrl& url, engine::Dialogs& dialogs) {
  const QString scheme = url.scheme().toLower();
  if (scheme == "http" || scheme == "https") {
    Open(url, u"browser", dialogs);
  }
}

}  // namespace window
