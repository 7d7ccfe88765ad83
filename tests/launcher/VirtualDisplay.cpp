/*
 * Launches an Xvfb server as a child process, learns its display number through a pipe, and drives
 * that display over a single xcb connection the object keeps for its lifetime. The free functions
 * handle child processes: spawning, polling for the exit, terminating. The members query or change
 * the server through that connection, so they need Ready() to be true first; a constructor that
 * gives up early leaves the connection null. Input and close requests end with a round trip, which
 * orders them before whatever the test does next. Move requests are collected only after they have
 * been advertised, and pile up in the object.
 */
#include "VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "skin/Png.h"
#include "support/TempDir.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;

// Replies from xcb are malloc'ed and belong to the caller, hence std::free as the deleter.
template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
Owned<Reply> Own(Reply* reply) {
  return Owned<Reply>(reply, &std::free);
}

}  // namespace

// Returns -1 when the program could not be started. The caller has to collect the child, through
// WaitFor or Stop, or it stays a zombie.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  std::vector<char*> args;
  for (const auto& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);
  auto replaced = [&](const std::string& variable) {
    // The '=' is kept in the name, so a given "DISPLAY=:5" replaces "DISPLAY=:0" but leaves
    // "DISPLAY_X=1" alone.
    const std::string name = variable.substr(0, variable.find('=') + 1);
    // Filters only the inherited copy: a QT_QPA_PLATFORM passed in `environment` still reaches the
    // child.
    if (name == "QT_QPA_PLATFORM=") {
      return true;
    }
    for (const auto& given : environment) {
      if (given.rfind(name, 0) == 0) {
        return true;
      }
    }
    return false;
  };
  std::vector<std::string> variables;
  for (char** e = environ; *e != nullptr; ++e) {
    if (!replaced(*e)) {
      variables.push_back(*e);
    }
  }
  variables.insert(variables.end(), environment.begin(), environment.end());
  // These pointers refer into the strings of `variables`, which must not grow or change from here
  // until the spawn.
  std::vector<char*> envp;
  for (auto& v : variables) {
    envp.push_back(v.data());
  }
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // The result is an error number rather than -1 with errno, so anything but 0 means failure.
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) {
    pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Polls about every 10 ms. A child killed by a signal gives -1, the same as a pid that can't be
// waited for; only nullopt means it is still running. Once a value comes from a real exit, the pid
// has been collected and must not be used again.
std::optional<int> WaitFor(pid_t pid, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (ended < 0) {
      return -1;  // not a child of ours (any more)
    }
    if (std::chrono::steady_clock::now() > until) {
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void Stop(pid_t pid) {
  // With WNOHANG, 0 means a child that is still running, the only case that needs a signal. The
  // check also avoids signalling a pid that was already collected and may have been reused.
  if (pid <= 0 || ::waitpid(pid, nullptr, WNOHANG) != 0) {
    return;  // never started, or already ended and collected
  }
  ::kill(pid, SIGTERM);
  if (!WaitFor(pid, std::chrono::seconds(5))) {
    ::kill(pid, SIGKILL);
    // Collects the killed child so that no zombie is left.
    WaitFor(pid, std::chrono::seconds(5));
  }
}

void Screenshot::Save(const fs::path& file) const {
  skin::RgbaImage image;
  image.width = static_cast<std::uint32_t>(width);
  image.height = static_cast<std::uint32_t>(height);
  for (const std::uint32_t pixel : pixels) {
    // Splits 0xRRGGBB into bytes and adds full opacity: 0x123456 becomes 0x12, 0x34, 0x56, 255.
    image.pixels.insert(image.pixels.end(), {static_cast<std::uint8_t>(pixel >> 16),
                                             static_cast<std::uint8_t>(pixel >> 8),
                                             static_cast<std::uint8_t>(pixel), 255});
  }
  const auto bytes = skin::EncodePng(image);
  WriteFile(file, std::string(bytes.begin(), bytes.end()));
}

VirtualDisplay::VirtualDisplay() {
  // Xvfb takes a free display number itself and writes it down once it accepts connections, so
  // tests that run side by side never share a display.
  int ends[2];
  // Close-on-exec keeps the original pipe ends out of the server. Its one copy of the write end is
  // then the duplicate made below, so the read end reports end of file when the server dies.
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    return;
  }
  const int serverEnd = ::fcntl(ends[1], F_DUPFD, 10);  // without close-on-exec: Xvfb keeps it
  server_ = Spawn({"Xvfb", "-displayfd", std::to_string(serverEnd), "-screen", "0", "1000x700x24",
                   "-nolisten", "tcp", "-noreset"},
                  {});
  ::close(serverEnd);
  ::close(ends[1]);
  std::string written;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  pollfd readable{ends[0], POLLIN, 0};
  // The number may arrive in pieces, so reading goes on until the newline. Each poll waits at most
  // 100 ms, which lets the 10 second deadline be checked in between.
  while (written.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until &&
         ::poll(&readable, 1, 100) >= 0) {
    char buffer[16];
    const ssize_t got =
        (readable.revents & (POLLIN | POLLHUP)) != 0 ? ::read(ends[0], buffer, sizeof buffer) : -1;
    if (got == 0) {
      break;  // the server ended without a display
    }
    if (got > 0) {
      written.append(buffer, static_cast<std::size_t>(got));
    }
  }
  ::close(ends[0]);
  // Without the newline the number could be cut short, such as "9" for "99", so it isn't used.
  if (server_ <= 0 || written.find('\n') == std::string::npos) {
    return;
  }
  // Parsing stops at the newline: "99\n" gives 99, and Name() then returns ":99".
  number_ = std::stoi(written);
  xcb_connection_t* connection = xcb_connect(Name().c_str(), nullptr);
  // xcb_connect returns a connection object even on failure, so the error has to be asked for and
  // the object still released.
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return;
  }
  connection_ = connection;
  // The screen data lives inside the connection and is valid only until xcb_disconnect.
  screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
}

VirtualDisplay::~VirtualDisplay() {
  // The client side goes first, while the server is still there; Stop then ignores a server_ of
  // -1.
  if (connection_ != nullptr) {
    xcb_disconnect(connection_);
  }
  Stop(server_);
}

// The 0 asks the server to create the atom if no one has used the name yet, so XCB_NONE means the
// request failed.
xcb_atom_t VirtualDisplay::Atom(const std::string& name) {
  const auto reply = Own(xcb_intern_atom_reply(
      connection_,
      xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
      nullptr));
  return reply ? reply->atom : XCB_NONE;
}

// The server handles one connection's requests in order, so a reply to this cheap query proves
// that the earlier ones were processed. It says nothing about whether the launcher has reacted to
// them yet.
void VirtualDisplay::Sync() {
  std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

void VirtualDisplay::PaintRootGrey() {
  WaitFor(Spawn({"xsetroot", "-solid", "grey"}, {"DISPLAY=" + Name()}), std::chrono::seconds(10));
}

Screenshot VirtualDisplay::Grab() {
  Screenshot shot;
  shot.width = screen_->width_in_pixels;
  shot.height = screen_->height_in_pixels;
  const auto reply =
      Own(xcb_get_image_reply(connection_,
                              xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root,
                                            0, 0, static_cast<std::uint16_t>(shot.width),
                                            static_cast<std::uint16_t>(shot.height), ~0u),
                              nullptr));
  if (!reply) {
    // An empty shot has width and height 0 and no pixels, so check it before calling At().
    return {};
  }
  // Depth 24 comes as 32 bits a pixel, blue first.
  const auto* data = xcb_get_image_data(reply.get());
  shot.pixels.resize(static_cast<std::size_t>(shot.width) * shot.height);
  for (std::size_t i = 0; i < shot.pixels.size(); ++i) {
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, data + i * 4, 4);
    // Drops the unused top byte, so that pixels compare directly with values such as kGrey.
    shot.pixels[i] = pixel & 0xFFFFFF;
  }
  return shot;
}

std::optional<VirtualDisplay::LauncherWindows> VirtualDisplay::WaitForLauncher(
    std::chrono::milliseconds limit) {
  LauncherWindows found;
  auto look = [&] {
    // Each attempt starts afresh, so a window seen earlier but hidden since can't complete the
    // pair.
    found = {};
    const auto tree =
        Own(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, screen_->root), nullptr));
    if (!tree) {
      return false;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
      const auto attributes = Own(xcb_get_window_attributes_reply(
          connection_, xcb_get_window_attributes(connection_, children[i]), nullptr));
      const auto geometry = Own(
          xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, children[i]), nullptr));
      // A window can vanish between the tree query and these two, which then give no reply; it is
      // skipped like one that is unmapped or of another size.
      if (!attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
          geometry->width != 800 || geometry->height != 600) {
        continue;
      }
      // Having the property at all marks the foreground; which window it names isn't checked. If
      // several windows fit one role, the topmost wins, as children come bottom first.
      const bool transient = !Property(children[i], "WM_TRANSIENT_FOR").empty();
      (transient ? found.foreground : found.background) = children[i];
    }
    return found.background != XCB_NONE && found.foreground != XCB_NONE;
  };
  if (!Await(look, limit)) {
    return std::nullopt;
  }
  return found;
}

std::vector<xcb_window_t> VirtualDisplay::ShownWindows() {
  std::vector<xcb_window_t> shown;
  const auto tree =
      Own(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, screen_->root), nullptr));
  if (!tree) {
    return shown;
  }
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
    const auto attributes = Own(xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, children[i]), nullptr));
    if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
      shown.push_back(children[i]);
    }
  }
  return shown;
}

// Translates the window's own (0,0) into root coordinates, which holds even if a window manager
// has put it inside a frame. (-1,-1) stands for failure, though a window could really be there.
std::pair<int, int> VirtualDisplay::Position(xcb_window_t window) {
  const auto place = Own(xcb_translate_coordinates_reply(
      connection_, xcb_translate_coordinates(connection_, window, screen_->root, 0, 0), nullptr));
  return place ? std::pair<int, int>(place->dst_x, place->dst_y) : std::pair<int, int>(-1, -1);
}

bool VirtualDisplay::Above(xcb_window_t upper, xcb_window_t lower) {
  const auto tree =
      Own(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, screen_->root), nullptr));
  int upperAt = -1;
  int lowerAt = -1;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
    upperAt = children[i] == upper ? i : upperAt;  // bottom first
    lowerAt = children[i] == lower ? i : lowerAt;
  }
  // A window that isn't a direct child of the root keeps index -1, and either one missing gives
  // false. With upper at 3 and lower at 1 the result is true; with lower missing, 3 > -1 holds but
  // the second test fails.
  return upperAt > lowerAt && lowerAt >= 0;
}

// Accepts any type and returns the raw bytes. A property that is absent, empty or unreadable gives
// an empty vector in each case. The length limit counts 4-byte units, so 1 << 22 allows 16 MiB.
std::vector<std::uint8_t> VirtualDisplay::Property(xcb_window_t window, const std::string& name) {
  const auto reply = Own(xcb_get_property_reply(
      connection_,
      xcb_get_property(connection_, 0, window, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 22),
      nullptr));
  if (!reply) {
    return {};
  }
  const auto* value = static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get()));
  return {value, value + xcb_get_property_value_length(reply.get())};
}

void VirtualDisplay::MovePointer(int x, int y) {
  // Detail 0 makes the coordinates absolute on the root window rather than relative to the
  // pointer.
  xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen_->root,
                      static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
  Sync();
}

void VirtualDisplay::PressButton() {
  // Presses button 1 wherever the pointer is now, so call MovePointer first; the button stays down
  // until ReleaseButton.
  xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  Sync();
}

void VirtualDisplay::ReleaseButton() {
  xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  Sync();
}

void VirtualDisplay::AskToClose(xcb_window_t window) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = Atom("WM_PROTOCOLS");
  event.data.data32[0] = Atom("WM_DELETE_WINDOW");
  event.data.data32[1] = XCB_CURRENT_TIME;
  // With an empty event mask the event goes to the client that created the window. It is only a
  // request: the window may stay open, for instance to ask a question first.
  xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&event));
  Sync();
}

void VirtualDisplay::AdvertiseMoveRequests() {
  const xcb_atom_t moveResize = Atom("_NET_WM_MOVERESIZE");
  // Replaces the whole list, leaving the move request as the one advertised feature.
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, screen_->root, Atom("_NET_SUPPORTED"),
                      XCB_ATOM_ATOM, 32, 1, &moveResize);
  // Requests go to the root window for whoever listens to its children's changes.
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection_, screen_->root, XCB_CW_EVENT_MASK, &mask);
  Sync();
}

// Drains the events queued so far without blocking, so a request still on its way shows up in a
// later call. The list is never cleared: each call returns everything received since the start.
std::vector<VirtualDisplay::MoveRequest> VirtualDisplay::MoveRequestsReceived() {
  const xcb_atom_t moveResize = Atom("_NET_WM_MOVERESIZE");
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    // The top bit marks events sent by another client, as these are: 161 & 0x7F gives 33,
    // XCB_CLIENT_MESSAGE.
    if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
      const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
      // Only requests to move (8); the toolkit also cancels (11) a move it asked for.
      if (message->type == moveResize && message->data.data32[2] == 8) {
        moveRequests_.push_back({message->window, message->data.data32[3]});
      }
    }
    std::free(event);
  }
  return moveRequests_;
}

bool VirtualDisplay::Compositing() {
  const auto owner = Own(xcb_get_selection_owner_reply(
      connection_, xcb_get_selection_owner(connection_, Atom("_NET_WM_CM_S0")), nullptr));
  return owner && owner->owner != XCB_NONE;
}

}  // namespace testing_support
