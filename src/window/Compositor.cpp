/*
 * Tracks whether the compositing manager's selection on the application's X11 screen has an owner.
 * The constructor finds the screen and the selection's atom, asks for the owner, then subscribes
 * to XFixes events and installs the object as an event filter. From then on nativeEventFilter
 * updates active_ and calls changed_ when the answer flips. If the setup ends early, active_ keeps
 * its last value: true without X11, the owner's state without XFixes.
 */
#include "window/Compositor.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <QByteArray>
#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <string>

namespace window {
namespace {

xcb_screen_t* ScreenNumbered(xcb_connection_t* connection, int number) {
  auto it = xcb_setup_roots_iterator(xcb_get_setup(connection));
  // The number counts down as the roots advance: for screen 1 the second root is returned. A
  // number past the last root ends in null.
  for (; it.rem > 0; xcb_screen_next(&it), --number) {
    if (number == 0) {
      return it.data;
    }
  }
  return nullptr;
}

}  // namespace

CompositorWatch::CompositorWatch(std::function<void(bool active)> changed)
    : changed_(std::move(changed)) {
  auto* x11 =
      qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr) {
    return;
  }
  xcb_connection_t* connection = x11->connection();
  int screenNumber = 0;
  char* host = nullptr;
  int display = 0;
  // A null name makes xcb read DISPLAY, where ":0.1" means screen 1 and ":0" screen 0. The host
  // string is allocated on success only, and the caller frees it.
  if (xcb_parse_display(nullptr, &host, &display, &screenNumber) != 0) {
    std::free(host);
  }
  xcb_screen_t* screen = ScreenNumbered(connection, screenNumber);
  if (screen == nullptr) {
    return;
  }
  const std::string name = "_NET_WM_CM_S" + std::to_string(screenNumber);
  // The 0 has the server create the atom if it does not exist yet, so the selection can be watched
  // before any compositor has run. Replies are malloc memory owned by the caller, hence std::free.
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
      xcb_intern_atom_reply(
          connection,
          xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
          nullptr),
      &std::free);
  if (atom == nullptr) {
    return;
  }
  connection_ = connection;
  selection_ = atom->atom;
  active_ = AskOwner();

  // XFixes tells every client that asks when the selection changes hands or its owner goes.
  const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
  if (fixes == nullptr || fixes->present == 0) {
    return;  // an X server without XFixes: the state at start-up stays
  }
  // XFixes expects a client to announce its version before any other request; the reply's content
  // is not needed.
  std::free(xcb_xfixes_query_version_reply(
      connection, xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, 0), nullptr));
  // The server assigns extension event codes at run time, so the code is an offset from
  // first_event.
  selectionEvent_ = fixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
  xcb_xfixes_select_selection_input(connection, screen->root, selection_,
                                    XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
  xcb_flush(connection);
  QCoreApplication::instance()->installNativeEventFilter(this);
  // A compositor that came or went between the first question and the subscription.
  active_ = AskOwner();
}

CompositorWatch::~CompositorWatch() {
  // The application object may be gone before the watch is.
  if (QCoreApplication::instance() != nullptr) {
    QCoreApplication::instance()->removeNativeEventFilter(this);
  }
}

bool CompositorWatch::AskOwner() const {
  auto* connection = static_cast<xcb_connection_t*>(connection_);
  std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
      xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection_),
                                    nullptr),
      &std::free);
  return owner != nullptr && owner->owner != XCB_NONE;
}

bool CompositorWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (selectionEvent_ == 0 || eventType != "xcb_generic_event_t") {
    return false;
  }
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit marks events sent by another client and is masked off: 0xD7 becomes 0x57.
  if ((event->response_type & 0x7F) != selectionEvent_) {
    return false;
  }
  const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
  if (notify->selection != selection_) {
    return false;
  }
  const bool active = notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER &&
                      notify->owner != XCB_NONE;
  // When one compositor takes over directly from another, the state stays true and changed_ is not
  // called.
  if (active != active_) {
    active_ = active;
    changed_(active);
  }
  return false;  // the toolkit follows the selection as well
}

}  // namespace window
