#pragma once
// A virtual X display (Xvfb) for tests of the launcher's real window, and what a player or a
// window manager does on it: look at the screen, move and press the pointer, close a window.

#include <sys/types.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// Starts a program with the given variables added to (or replacing) the inherited ones, its
// output thrown away; QT_QPA_PLATFORM is dropped, since a real display is meant.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment);
// Its exit code once it has ended; nothing when it runs longer than `limit`.
std::optional<int> WaitFor(pid_t pid, std::chrono::milliseconds limit);
// Stops it (SIGTERM, then SIGKILL) and collects it.
void Stop(pid_t pid);

struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, rows first
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  void Save(const std::filesystem::path& file) const;  // PNG, for a person to look at
};

class VirtualDisplay {
 public:
  VirtualDisplay();
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool Ready() const { return connection_ != nullptr; }
  std::string Name() const { return ":" + std::to_string(number_); }

  // Paints the root window a plain grey (190,190,190) with xsetroot: Xvfb's own black would hide
  // a window that shows black where it should show nothing.
  void PaintRootGrey();
  static constexpr std::uint32_t kGrey = 0xBEBEBE;

  Screenshot Grab();

  // The launcher's two windows once both are shown (800×600 each): the background picture and
  // the foreground that carries the controls (transient for the background).
  struct LauncherWindows {
    xcb_window_t background = XCB_NONE;
    xcb_window_t foreground = XCB_NONE;
  };
  std::optional<LauncherWindows> WaitForLauncher(std::chrono::milliseconds limit);
  // The top-level windows on show, bottom first (a message box among them).
  std::vector<xcb_window_t> ShownWindows();
  // Where the window's top-left corner is on the screen.
  std::pair<int, int> Position(xcb_window_t window);
  // Whether `upper` is stacked above `lower`.
  bool Above(xcb_window_t upper, xcb_window_t lower);
  std::vector<std::uint8_t> Property(xcb_window_t window, const std::string& name);

  // The pointer, as the XTEST extension drives it: the server sees a real device.
  void MovePointer(int x, int y);
  void PressButton();
  void ReleaseButton();

  // What a window manager sends for Alt+F4 or its close button.
  void AskToClose(xcb_window_t window);

  // Plays a window manager that moves windows on request (_NET_WM_MOVERESIZE), to see the
  // requests to move: advertised on the root window, received through it. Call before the
  // launcher starts, which reads the advertisement once.
  void AdvertiseMoveRequests();
  struct MoveRequest {
    xcb_window_t window;
    std::uint32_t button;
  };
  std::vector<MoveRequest> MoveRequestsReceived();

  // Whether a compositing manager runs (the _NET_WM_CM_S0 selection has an owner).
  bool Compositing();

  // Waits (serving nothing) until `done` holds or `limit` has passed; returns `done()`.
  template <typename Done>
  static bool Await(Done done, std::chrono::milliseconds limit);

 private:
  xcb_atom_t Atom(const std::string& name);
  void Sync();

  int number_ = 0;
  pid_t server_ = -1;
  xcb_connection_t* connection_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  std::vector<MoveRequest> moveRequests_;
};

template <typename Done>
bool VirtualDisplay::Await(Done done, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) {
      return done();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace testing_support
