// The launcher's real window on a virtual X display, as a player meets it: it appears, carries
// out the update, ends when either window is closed, moves only when dragged, shows no black
// where a compositing manager is missing, carries its product's name and icon, leaves no
// message bus daemon behind on a display without one, keeps its buttons on a small or scaled
// screen, and works from the keyboard; and as an operator previews a skin.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string_view>
#include <thread>
#include <utility>

#include "Publish.h"
#include "VirtualDisplay.h"
#include "skin/FormLayout.h"
#include "skin/Png.h"
#include "support/FaultyServer.h"
#include "support/PhpServer.h"
#include "support/RunProcess.h"
#include "support/ServedClient.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::Screenshot;
using testing_support::VirtualDisplay;
using testing_support::WriteFile;

class WindowUnderXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display.Ready()) {
      GTEST_SKIP() << "Xvfb is not available";
    }
    fs::create_directories(dir / "game");
    fs::copy_file(LAUNCHER_EXE, launcher);
  }
  void TearDown() override { testing_support::Stop(running); }

  void Skinwright(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), SKINWRIGHT_EXE);
    const auto result = RunProcess(arguments);
    ASSERT_EQ(result.exitCode, 0) << result.err;
  }
  // A client of one file (data/a.dat), published into dir/out.
  void PublishOneFile() {
    fs::create_directories(dir / "client/data");
    WriteFile(dir / "client/data/a.dat", "alpha");
    publish::PublishOptions options;
    options.clientDir = dir / "client";
    options.outDir = dir / "out";
    publish::Publish(options);
  }
  void Configure(const std::string& baseUrl) {
    Skinwright({"settings", "set", launcher.string(), "--base-url", baseUrl, "--game-path",
                "bin\\game", "--no-shortcut", "1"});
  }

  // Starts the launcher on the display, its stderr in `errors`, with `environment` added;
  // TearDown stops it if it still runs.
  void Start(std::vector<std::string> arguments, std::vector<std::string> environment = {}) {
    arguments.insert(arguments.begin(), launcher.string());
    // Under a real display the toolkit loads and unloads drivers whose allocations the leak
    // checker cannot name; the launcher's own leaks are checked by the in-process tests.
    environment.insert(
        environment.end(),
        {"DISPLAY=" + display.Name(), "HOME=" + dir.Path().string(),
         "XDG_STATE_HOME=" + (dir / "state").string(), "ASAN_OPTIONS=detect_leaks=0"});
    running = testing_support::Spawn(arguments, environment, errors);
  }
  // The exit code once the launcher has ended (within `limit`), collected.
  std::optional<int> Ended(std::chrono::milliseconds limit) {
    const auto code = testing_support::WaitFor(running, limit);
    if (code) {
      running = -1;
    }
    return code;
  }
  // Clicks the foreground window at a place of the form.
  void ClickAt(const VirtualDisplay::LauncherWindows& windows, int x, int y) {
    const auto [left, top] = display.Position(windows.foreground);
    display.Click(left + x, top + y);
  }
  VirtualDisplay::LauncherWindows WaitForWindows() {
    const auto windows = display.WaitForLauncher(20s);
    EXPECT_TRUE(windows.has_value()) << "the launcher's windows did not appear";
    return windows.value_or(VirtualDisplay::LauncherWindows{});
  }

  // Keeps what the screen showed beside the test's program, for a person to look at.
  void KeepOnFailure(const Screenshot& shot, const std::string& name) {
    if (HasFailure()) {
      shot.Save(name + ".png");
      std::printf("The screen: %s\n", (fs::current_path() / (name + ".png")).c_str());
    }
  }

  VirtualDisplay display;
  testing_support::TempDir dir;
  fs::path launcher = dir / "game/launcher";
  fs::path errors = dir / "stderr.txt";
  pid_t running = -1;
};

// The middle of the form's control, in window coordinates.
std::pair<int, int> Middle(std::string_view name) {
  const skin::FormControl& control = *skin::FindControl(name);
  return {control.left + control.width / 2, control.top + control.height / 2};
}

TEST_F(WindowUnderXvfb, ShowsTheSkinAndUpdates) {
  PublishOneFile();
  testing_support::PhpServer server(dir / "out");
  Configure(server.BaseUrl());

  // The window appears: the panel's dark face where the window stands, nothing around it.
  Start({});
  bool appeared = false;
  Screenshot shot;
  for (int i = 0; i < 100 && !appeared; ++i) {
    std::this_thread::sleep_for(200ms);
    shot = display.Grab();
    // The window is centred: (100,50) is its corner; (500,350) lies on the panel.
    appeared = shot.At(500, 350) != 0 && shot.At(20, 20) == 0;
  }
  EXPECT_TRUE(appeared);
  KeepOnFailure(shot, "shows-the-skin");
  testing_support::Stop(running);

  // The window carries out the update and, asked to, closes with the outcome.
  Start({"--quit-after-update"});
  EXPECT_EQ(testing_support::WaitFor(running, 60s), 0);
  EXPECT_EQ(ReadFile(dir / "game/data/a.dat"), "alpha");
}

// A web page where the list should be is no dead end: once the player has closed the error
// report, the full-check button works and asks for the list again.
TEST_F(WindowUnderXvfb, AListThatIsAWebPageLeavesTheFullCheckButtonWorking) {
  testing_support::FaultyServer pages;
  pages.Put("files.xml", "<html><head><title>Welcome</title></head><body>It works!</body></html>");
  Configure(pages.BaseUrl());
  Start({});
  const auto windows = WaitForWindows();
  // The error report: a window besides the launcher's two.
  const std::vector<xcb_window_t> launcherWindows{windows.background, windows.foreground};
  xcb_window_t box = XCB_NONE;
  EXPECT_TRUE(VirtualDisplay::Await(
      [&] {
        box = display.FindBox(launcherWindows).value_or(XCB_NONE);
        return box != XCB_NONE;
      },
      20s));
  ASSERT_NE(box, XCB_NONE) << "no error report appeared";
  display.AskToClose(box);
  EXPECT_TRUE(VirtualDisplay::Await([&] { return !display.FindBox(launcherWindows); }, 10s));
  // A press on the full-check button (682,323 and 63 by 74 on the form) until the run it
  // starts asks for the list: while the first run ends, the button may not be enabled yet.
  const auto [x, y] = display.Position(windows.foreground);
  const bool askedAgain = VirtualDisplay::Await(
      [&] {
        display.MovePointer(x + 713, y + 360);
        display.PressButton();
        display.ReleaseButton();
        return VirtualDisplay::Await([&] { return pages.Requests().size() >= 2; }, 1s);
      },
      15s);
  EXPECT_TRUE(askedAgain);
  Screenshot shot = display.Grab();
  KeepOnFailure(shot, "web-page-for-a-list");
  EXPECT_EQ(pages.Requests().front(), "GET /files.xml");
  EXPECT_EQ(pages.Requests().back(), "GET /files.xml");
}

// A launcher without settings never opens its window: the system's own box says so, and whoever
// started it from a terminal reads the same words there, with the command that mends it.
TEST_F(WindowUnderXvfb, ALauncherWithoutSettingsSaysWhyInItsBoxAndOnTheTerminal) {
  Start({});
  xcb_window_t box = XCB_NONE;
  ASSERT_TRUE(VirtualDisplay::Await(
      [&] {
        box = display.FindBox({}).value_or(XCB_NONE);
        return box != XCB_NONE;
      },
      20s))
      << "no box appeared";
  EXPECT_TRUE(VirtualDisplay::Await(
      [&] { return ReadFile(errors).find("  skinwright settings set ") != std::string::npos; },
      5s));
  const std::string said = ReadFile(errors);
  EXPECT_NE(said.find("Error: No settings. Please use Skinwright.exe\n"), std::string::npos)
      << said;
  EXPECT_EQ(Ended(500ms), std::nullopt) << "ended before the player closed the box";
  display.AskToClose(box);
  EXPECT_EQ(Ended(10s), 1);
}

// Alt+F4 or the window manager's close on either window ends the launcher, and the run it was
// waiting in stops with it.
TEST_F(WindowUnderXvfb, ClosingEitherWindowEndsTheLauncher) {
  testing_support::FaultyServer silent;
  silent.SetHandler([&](const httplib::Request&, httplib::Response&) { silent.Hold(); });
  Configure(silent.BaseUrl());
  for (const bool foreground : {true, false}) {
    const std::size_t asked = silent.Requests().size();
    Start({});
    const auto windows = WaitForWindows();
    ASSERT_TRUE(VirtualDisplay::Await([&] { return silent.Requests().size() > asked; }, 20s));
    display.AskToClose(foreground ? windows.foreground : windows.background);
    EXPECT_EQ(testing_support::WaitFor(running, 5s), 0)
        << (foreground ? "the foreground" : "the background") << " was closed";
    testing_support::Stop(running);
  }
}

// Whether the process has blocked `signal` (its main thread, as /proc shows it).
bool Blocks(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("SigBlk:")) {
      return ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1) != 0;
    }
  }
  return false;
}

// SIGTERM (a logout, systemd), SIGINT and SIGHUP stop the window as closing it stops a run: the
// process ends on its own with exit code 1, leaving no temporary file, whether the signal comes
// in mid-download, in the launcher's first moments, or while a box waits for the player. Once
// the update has succeeded, a signal ends the launcher with 0.
TEST_F(WindowUnderXvfb, ASignalStopsTheWindowAsAStop) {
  enum class When { Downloading, FirstMoments, BoxOpen, UpToDate };
  const struct {
    const char* what;
    int signal;
    When when;
    int exitCode;
  } cases[] = {
      {"SIGTERM mid-download", SIGTERM, When::Downloading, 1},
      {"SIGHUP in the first moments", SIGHUP, When::FirstMoments, 1},
      {"SIGINT while a box waits", SIGINT, When::BoxOpen, 1},
      {"SIGTERM once up to date", SIGTERM, When::UpToDate, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"a.dat", "b.dat", "bin"}) {
      fs::remove_all(dir / "game" / name);
    }
    testing_support::FaultyServer server;
    testing_support::Publish(
        server, {{"a.dat", "alpha"}, {"b.dat", testing_support::RandomBytes(300000, 5)}});
    server.SetHandler([&](const httplib::Request& request, httplib::Response& response) {
      if (c.when == When::BoxOpen) {
        response.status = 404;  // the list: a failed transfer, its box
      } else if (c.when == When::Downloading && request.method == "POST") {
        server.Trickle(response, server.Get("a.dat.bz2") + server.Get("b.dat.bz2"), 1000, 20ms);
      } else {
        server.AnswerNormally(request, response);
      }
    });
    Configure(server.BaseUrl());
    Start({});
    switch (c.when) {
      case When::Downloading:
        ASSERT_TRUE(VirtualDisplay::Await(
            [&] { return testing_support::HasTemporaries(dir / "game"); }, 20s));
        break;
      case When::FirstMoments:
        ASSERT_TRUE(VirtualDisplay::Await([&] { return Blocks(running, c.signal); }, 20s));
        break;
      case When::BoxOpen:
        ASSERT_TRUE(VirtualDisplay::Await([&] { return display.FindBox({}).has_value(); }, 20s));
        break;
      case When::UpToDate:
        ASSERT_TRUE(
            VirtualDisplay::Await([&] { return fs::exists(dir / "game/bin/data.dat"); }, 20s));
        std::this_thread::sleep_for(1s);  // the run's last steps after saving its state
        break;
    }
    ::kill(running, c.signal);
    EXPECT_EQ(Ended(10s), c.exitCode) << ReadFile(errors);
    EXPECT_FALSE(testing_support::HasTemporaries(dir / "game"));
    testing_support::Stop(running);
  }
}

// The close button ends the launcher at once with 0, whatever the update was doing, as it always
// has; a script that asked to wait for the update (--quit-after-update) gets 1 for any close
// before the update succeeded, so that it never starts a half-updated game.
TEST_F(WindowUnderXvfb, AnEarlyCloseIsNoSuccessForAScriptThatWaits) {
  testing_support::FaultyServer silent;
  silent.SetHandler([&](const httplib::Request&, httplib::Response&) { silent.Hold(); });
  Configure(silent.BaseUrl());
  const struct {
    const char* what;
    bool quitAfterUpdate;
    bool closeButton;  // else the window manager's close of the foreground
    int exitCode;
  } cases[] = {
      {"close button", false, true, 0},
      {"close button, waited for", true, true, 1},
      {"window manager's close, waited for", true, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t asked = silent.Requests().size();
    Start(c.quitAfterUpdate ? std::vector<std::string>{"--quit-after-update"}
                            : std::vector<std::string>{});
    const auto windows = WaitForWindows();
    ASSERT_TRUE(VirtualDisplay::Await([&] { return silent.Requests().size() > asked; }, 20s));
    std::this_thread::sleep_for(300ms);  // the controls' first paint
    if (c.closeButton) {
      const auto [x, y] = Middle("CloseBtn");
      ClickAt(windows, x, y);
    } else {
      display.AskToClose(windows.foreground);
    }
    EXPECT_EQ(Ended(10s), c.exitCode);
    testing_support::Stop(running);
  }
}

// A publish that lands mid-run makes every file's digest differ: the window shows the first two
// "Hashes mismatch!" boxes as they come and the rest as one when the run ends, its caption
// naming the first of them "and N more".
TEST_F(WindowUnderXvfb, BoxesOfAKindPastTheSecondShowAsOne) {
  testing_support::FaultyServer server;
  std::vector<testing_support::Entry> entries;
  std::set<std::string> paths;
  for (int i = 0; i < 5; ++i) {
    // Listed with room for the stream published since.
    entries.push_back({"f" + std::to_string(i) + ".dat", "listed", false, 1000});
    paths.insert(entries.back().path);
  }
  testing_support::Publish(server, entries);
  for (const auto& entry : entries) {
    server.Put(entry.path + ".bz2", testing_support::Bzip2("published since"));
  }
  Configure(server.BaseUrl());
  Start({"--quit-after-update"});
  std::vector<xcb_window_t> seen;
  std::vector<std::string> titles;
  std::optional<int> code;
  while (!code && titles.size() < paths.size() + 1) {
    std::optional<xcb_window_t> box;
    ASSERT_TRUE(VirtualDisplay::Await(
        [&] {
          box = display.FindBox(seen);
          code = box ? std::nullopt : Ended(0ms);
          return box || code;
        },
        30s))
        << "no box and no end after " << titles.size() << " boxes";
    if (box) {
      std::this_thread::sleep_for(100ms);  // its title is set as it appears
      seen.push_back(*box);
      titles.push_back(display.Title(*box));
      display.AskToClose(*box);
    }
  }
  EXPECT_EQ(code, 1);
  ASSERT_EQ(titles.size(), 3u);
  EXPECT_TRUE(paths.contains(titles[0])) << titles[0];
  EXPECT_TRUE(paths.contains(titles[1])) << titles[1];
  const std::string more = " and 2 more";
  ASSERT_TRUE(titles[2].ends_with(more)) << titles[2];
  const std::string first = titles[2].substr(0, titles[2].size() - more.size());
  EXPECT_TRUE(paths.contains(first) && first != titles[0] && first != titles[1]) << titles[2];
}

// A launcher without settings still previews its skin: the preview asks no server.
TEST_F(WindowUnderXvfb, APreviewNeedsNoSettings) {
  Start({"--preview"});
  WaitForWindows();
  EXPECT_FALSE(Ended(0ms).has_value()) << ReadFile(errors);
}

// A link that no program on the desktop can open fails without a box, as it always has, but
// the address goes to stderr and to the support log for whoever looks into it.
TEST_F(WindowUnderXvfb, ALinkThatNoBrowserOpensIsNamedInTheSupportLog) {
  testing_support::FaultyServer silent;
  silent.SetHandler([&](const httplib::Request&, httplib::Response&) { silent.Hold(); });
  Configure(silent.BaseUrl());
  fs::create_directories(dir / "no-programs");
  Start({}, {"PATH=" + (dir / "no-programs").string(), "BROWSER=", "DEFAULT_BROWSER="});
  const auto windows = WaitForWindows();
  ASSERT_TRUE(VirtualDisplay::Await([&] { return !silent.Requests().empty(); }, 20s));
  std::this_thread::sleep_for(300ms);  // the controls' first paint
  const auto [x, y] = Middle("WebsiteBtn");
  ClickAt(windows, x, y);
  const std::string line = "No browser could open the link https://example.org/\n";
  EXPECT_TRUE(
      VirtualDisplay::Await([&] { return ReadFile(errors).find(line) != std::string::npos; }, 10s))
      << ReadFile(errors);
  const fs::path log = dir / "state/Orvane Quillmoor/launcher.log";
  EXPECT_NE(ReadFile(log).find(line), std::string::npos) << ReadFile(log);
  EXPECT_FALSE(display.FindBox({}).has_value());
}

// Where the window is dragged: a place on its picture (the background window) and a label (the
// foreground window), in window coordinates.
struct DragPlace {
  const char* what;
  int x, y;
  bool onForeground;
};
constexpr DragPlace kDragPlaces[] = {{"the picture", 150, 250, false}, {"a label", 300, 328, true}};

// A short click is no drag: the window manager is asked to move a window only while the button
// is held and the pointer travels, never after the button has come up (it would then carry the
// window along with no button held).
TEST_F(WindowUnderXvfb, TheWindowManagerMovesTheWindowOnlyWhileTheButtonIsHeld) {
  display.AdvertiseMoveRequests();
  Configure("http://127.0.0.1:9/");
  Start({"--preview"});
  const auto windows = WaitForWindows();
  const auto [left, top] = display.Position(windows.background);
  for (const DragPlace& place : kDragPlaces) {
    const int x = left + place.x;
    const int y = top + place.y;
    const std::size_t before = display.MoveRequestsReceived().size();
    display.MovePointer(x, y);
    display.PressButton();
    display.ReleaseButton();
    display.MovePointer(x + 30, y + 20);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(display.MoveRequestsReceived().size(), before) << "a click on " << place.what;

    display.MovePointer(x, y);
    display.PressButton();
    display.MovePointer(x + 4, y + 3);
    display.MovePointer(x + 40, y + 25);
    EXPECT_TRUE(VirtualDisplay::Await(
        [&] { return display.MoveRequestsReceived().size() == before + 1; }, 5s))
        << "a drag on " << place.what;
    display.ReleaseButton();
    const auto requests = display.MoveRequestsReceived();
    if (requests.size() == before + 1) {
      EXPECT_EQ(requests.back().window,
                place.onForeground ? windows.foreground : windows.background);
      EXPECT_EQ(requests.back().button, 1u);
    }
  }
}

// Without a window manager the launcher moves its windows itself: both by exactly the pointer's
// travel while the button is held, the controls above the picture, and nothing after a click.
TEST_F(WindowUnderXvfb, WithoutAWindowManagerBothWindowsFollowADragAndNothingElse) {
  Configure("http://127.0.0.1:9/");
  Start({"--preview"});
  const auto windows = WaitForWindows();
  for (const DragPlace& place : kDragPlaces) {
    const auto [left, top] = display.Position(windows.background);
    const int x = left + place.x;
    const int y = top + place.y;
    auto at = [&](int dx, int dy) {
      return display.Position(windows.background) == std::pair(left + dx, top + dy) &&
             display.Position(windows.foreground) == std::pair(left + dx, top + dy);
    };
    display.MovePointer(x, y);
    display.PressButton();
    display.ReleaseButton();
    display.MovePointer(x + 30, y + 20);
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(at(0, 0)) << "a click on " << place.what << " moved the window";

    display.MovePointer(x, y);
    display.PressButton();
    for (int step = 1; step <= 4; ++step) {
      display.MovePointer(x + 15 * step, y + 10 * step);
      std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(VirtualDisplay::Await([&] { return at(60, 40); }, 5s))
        << "a drag on " << place.what;
    display.ReleaseButton();
    display.MovePointer(x + 200, y + 100);
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(at(60, 40)) << "the window followed the pointer after a drag on " << place.what;
    EXPECT_TRUE(display.Above(windows.foreground, windows.background));
  }
}

// Without a compositing manager there is no translucency: where the background picture is less
// than half opaque the player sees the desktop (grey here), not black, and the pixels at the
// picture's edge keep their own colour. A compositor that starts brings translucency back, and
// one that ends takes it away again.
TEST_F(WindowUnderXvfb, WithoutACompositorTheSkinIsCutToItsPicture) {
  display.PaintRootGrey();
  Skinwright({"pack", "extract", launcher.string(), "-1", (dir / "background.png").string()});
  const std::string bytes = ReadFile(dir / "background.png");
  const auto picture = skin::DecodePng(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "background");
  auto alpha = [&](int x, int y) {
    return picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 4 + 3];
  };
  auto colour = [&](int x, int y) {
    const std::uint8_t* p = &picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 4];
    return static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
  };
  Configure("http://127.0.0.1:9/");
  Start({"--preview"});
  const auto windows = WaitForWindows();
  const auto [left, top] = display.Position(windows.background);
  // Where the picture is opaque the window is drawn (the panel's dark face, not grey).
  ASSERT_TRUE(VirtualDisplay::Await(
      [&] { return display.Grab().At(left + 400, top + 100) != VirtualDisplay::kGrey; }, 10s));
  std::this_thread::sleep_for(300ms);  // the controls' first paint

  Screenshot shot = display.Grab();
  int wrong = 0;
  for (int y = 0; y < static_cast<int>(picture.height); ++y) {
    for (int x = 0; x < static_cast<int>(picture.width); ++x) {
      const int a = alpha(x, y);
      if (a == 255) {
        continue;  // the panel, with the controls on it
      }
      const std::uint32_t expected = a < 128 ? VirtualDisplay::kGrey : colour(x, y);
      if (shot.At(left + x, top + y) != expected && ++wrong <= 5) {
        ADD_FAILURE() << "at " << x << "," << y << " (alpha " << a << ") the screen shows "
                      << std::hex << shot.At(left + x, top + y) << ", not " << expected;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  KeepOnFailure(shot, "without-a-compositor");

  // The soft shadow under the panel (alpha 56 at 400,480): the desktop darkened, not replaced.
  const pid_t compositor = testing_support::Spawn({"xcompmgr"}, {"DISPLAY=" + display.Name()});
  EXPECT_TRUE(VirtualDisplay::Await([&] { return display.Compositing(); }, 10s));
  auto shaded = [&] {
    shot = display.Grab();
    const std::uint32_t shadow = shot.At(left + 400, top + 480);
    const std::uint32_t desktop = shot.At(left + 400, top + 595);
    return (shadow & 0xFF) < (desktop & 0xFF) && (shadow & 0xFF) > 0;
  };
  EXPECT_TRUE(VirtualDisplay::Await(shaded, 10s)) << "no translucency with a compositor";
  KeepOnFailure(shot, "with-a-compositor");

  testing_support::Stop(compositor);
  EXPECT_TRUE(VirtualDisplay::Await([&] { return !display.Compositing(); }, 10s));
  EXPECT_TRUE(VirtualDisplay::Await(
      [&] {
        shot = display.Grab();
        return shot.At(left + 400, top + 480) == VirtualDisplay::kGrey &&
               shot.At(left + 400, top + 470) == colour(400, 470);
      },
      10s))
      << "the translucency stayed after the compositor ended";
  KeepOnFailure(shot, "after-the-compositor");
}

// A picture of the launcher's image pack, as the skin tool takes it out.
skin::RgbaImage PackPicture(const fs::path& launcher, int id, const fs::path& folder) {
  const fs::path file = folder / ("image" + std::to_string(id) + ".png");
  const auto result =
      RunProcess({SKINWRIGHT_EXE, "pack", "extract", launcher.string(), std::to_string(id), file});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const std::string bytes = ReadFile(file);
  return skin::DecodePng(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), file.string());
}

// Whether the screen shows the picture's opaque pixels with its top-left corner at x,y.
bool ShowsPicture(const Screenshot& shot, const skin::RgbaImage& picture, int x, int y) {
  for (std::uint32_t row = 0; row < picture.height; ++row) {
    for (std::uint32_t column = 0; column < picture.width; ++column) {
      const std::uint8_t* p = &picture.pixels[(row * picture.width + column) * 4];
      const std::uint32_t colour = static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
      if (p[3] == 255 && colour != 0xFFFFFF &&
          shot.At(x + static_cast<int>(column), y + static_cast<int>(row)) != colour) {
        return false;
      }
    }
  }
  return true;
}

// With the language buttons the operator shows, the player clicks the second language's button
// and the window speaks it: the status line and the full-check button's picture change (no
// compositor here: the button is drawn where it reaches past the background picture too).
TEST_F(WindowUnderXvfb, TheSecondLanguagesButtonSwitchesTheWindow) {
  PublishOneFile();
  testing_support::PhpServer server(dir / "out");
  Configure(server.BaseUrl());
  Skinwright({"languages", "set", launcher.string(), "on"});
  const auto english = PackPicture(launcher, 51, dir.Path());
  const auto portuguese = PackPicture(launcher, 151, dir.Path());
  const auto tag = PackPicture(launcher, 64, dir.Path());

  // The player's locale is the second language's: the window still starts in the first.
  Start({}, {"LANG=pt_PT.UTF-8", "LC_ALL=pt_PT.UTF-8", "LANGUAGE=pt_PT:pt"});
  const auto windows = WaitForWindows();
  const auto [left, top] = display.Position(windows.foreground);
  // The run has ended once the full-check button is enabled.
  Screenshot shot;
  EXPECT_TRUE(VirtualDisplay::Await(
      [&] {
        shot = display.Grab();
        return ShowsPicture(shot, english, left + 682, top + 323);
      },
      30s))
      << "the full-check button never showed its enabled picture";
  std::this_thread::sleep_for(300ms);  // the status line's last paint
  shot = display.Grab();
  KeepOnFailure(shot, "language-english");
  EXPECT_TRUE(ShowsPicture(shot, tag, left + 772, top + 35)) << "no second language's button";
  const auto statusLine = [&](const Screenshot& s) {
    std::vector<std::uint32_t> pixels;
    for (int y = 322; y < 337; ++y) {
      for (int x = 242; x < 661; ++x) {
        pixels.push_back(s.At(left + x, top + y));
      }
    }
    return pixels;
  };
  const auto englishStatus = statusLine(shot);

  display.MovePointer(left + 781, top + 41);
  display.PressButton();
  display.ReleaseButton();
  EXPECT_TRUE(VirtualDisplay::Await(
      [&] {
        shot = display.Grab();
        return ShowsPicture(shot, portuguese, left + 682, top + 323);
      },
      10s))
      << "the full-check button did not take the second language's picture";
  std::this_thread::sleep_for(300ms);
  shot = display.Grab();
  EXPECT_NE(statusLine(shot), englishStatus) << "the status line still shows the same text";
  KeepOnFailure(shot, "language-second");
}

// The windows carry the launcher's own icon (the taskbar shows it) and its product's name as
// their title and class. The preview asks no server.
TEST_F(WindowUnderXvfb, TheWindowsCarryTheLaunchersIconAndName) {
  skin::RgbaImage icon;
  icon.width = icon.height = 16;
  for (int i = 0; i < 16 * 16; ++i) {
    icon.pixels.insert(icon.pixels.end(), {0x33, 0x66, 0xCC, 0xFF});
  }
  const auto png = skin::EncodePng(icon);
  WriteFile(dir / "icon.png", std::string(png.begin(), png.end()));
  WriteFile(dir / "product.txt", "Starfall Online");
  Skinwright({"resource", "put", launcher.string(), "rcdata", "icon", (dir / "icon.png").string()});
  Skinwright(
      {"resource", "put", launcher.string(), "rcdata", "product", (dir / "product.txt").string()});
  testing_support::FaultyServer server;
  Configure(server.BaseUrl());
  Start({"--preview"});
  const auto windows = WaitForWindows();
  for (const xcb_window_t window : {windows.background, windows.foreground}) {
    // _NET_WM_ICON: width, height, then ARGB pixels, for each size offered.
    const auto bytes = display.Property(window, "_NET_WM_ICON");
    std::vector<std::uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    bool found = false;
    for (std::size_t at = 0; at + 2 <= words.size() && !found;
         at += 2 + words[at] * words[at + 1]) {
      found = words[at] == 16 && words[at + 1] == 16 && at + 2 < words.size() &&
              words[at + 2] == 0xFF3366CCu;
    }
    EXPECT_TRUE(found) << "no 16×16 icon of the launcher's own among " << words.size() << " words";
    const auto title = display.Property(window, "_NET_WM_NAME");
    EXPECT_EQ(std::string(title.begin(), title.end()), "Starfall Online (preview)");
    const auto windowClass = display.Property(window, "WM_CLASS");
    EXPECT_EQ(std::string(windowClass.begin(), windowClass.end()),
              std::string("launcher\0Starfall Online\0", 25));
  }
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(server.Requests().empty());
}

// The processes of this user that the given display's programs started: those with DISPLAY set
// to it in their environment, by their names.
std::vector<std::string> ProgramsOnDisplay(const std::string& name) {
  std::vector<std::string> programs;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream environment(entry.path() / "environ", std::ios::binary);
    const std::string variables((std::istreambuf_iterator<char>(environment)), {});
    if (variables.find(std::string("DISPLAY=") + name + '\0') == std::string::npos) {
      continue;
    }
    std::ifstream command(entry.path() / "comm");
    std::string program;
    std::getline(command, program);
    programs.push_back(program);
  }
  return programs;
}

// A display without a session bus (a bare X server, a kiosk): the window does not make the
// message bus library start a bus daemon, which would cost every start a quarter of a second
// and stay behind when the launcher ends.
TEST_F(WindowUnderXvfb, WithoutASessionBusNoBusDaemonIsStartedOrLeftBehind) {
  testing_support::FaultyServer server;
  Configure(server.BaseUrl());
  fs::create_directories(dir / "runtime");
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  running = testing_support::Spawn(
      {launcher.string(), "--preview"},
      {"DISPLAY=" + display.Name(), "HOME=" + dir.Path().string(), "ASAN_OPTIONS=detect_leaks=0",
       "XDG_RUNTIME_DIR=" + (dir / "runtime").string()});
  WaitForWindows();
  std::this_thread::sleep_for(500ms);
  testing_support::Stop(running);
  for (const std::string& program : ProgramsOnDisplay(display.Name())) {
    EXPECT_EQ(program.rfind("dbus", 0), std::string::npos) << program << " was left running";
  }
}

// A part of the screen, to see whether it changed.
std::vector<std::uint32_t> Part(const Screenshot& shot, int left, int top, int width, int height) {
  std::vector<std::uint32_t> pixels;
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) {
      pixels.push_back(shot.At(x, y));
    }
  }
  return pixels;
}

// The form's buttons that the player sees, in window coordinates.
std::vector<const skin::FormControl*> VisibleButtons() {
  std::vector<const skin::FormControl*> buttons;
  for (const auto& control : skin::kFormControls) {
    const bool button = control.kind == skin::ControlKind::FormButton ||
                        control.kind == skin::ControlKind::PackButton;
    const bool hidden =
        control.name == "ForumBtn" || control.name == "engBtn" || control.name == "secondlangBtn";
    if (button && !hidden) {
      buttons.push_back(&control);
    }
  }
  return buttons;
}

// A screen smaller than the window, or one whose scale makes it so (an 800x600 window at twice
// the size on 1024x768): both windows open together where every button is on the screen.
TEST_F(WindowUnderXvfb, OnASmallOrScaledScreenEveryButtonIsWithinReach) {
  Configure("http://127.0.0.1:9/");
  const struct { int width, height, scale; } screens[] = {{640, 480, 1}, {1024, 768, 2}};
  for (const auto& screen : screens) {
    const std::string what = std::to_string(screen.width) + "x" + std::to_string(screen.height) +
                             " at scale " + std::to_string(screen.scale);
    VirtualDisplay small(screen.width, screen.height);
    ASSERT_TRUE(small.Ready());
    const pid_t launched = testing_support::Spawn(
        {launcher.string(), "--preview"},
        {"DISPLAY=" + small.Name(), "HOME=" + dir.Path().string(), "ASAN_OPTIONS=detect_leaks=0",
         "QT_SCALE_FACTOR=" + std::to_string(screen.scale)});
    const auto windows = small.WaitForLauncher(20s, screen.scale);
    ASSERT_TRUE(windows.has_value()) << what;
    const auto [left, top] = small.Position(windows->background);
    EXPECT_EQ(small.Position(windows->foreground), std::pair(left, top)) << what;
    for (const skin::FormControl* button : VisibleButtons()) {
      const int x = left + button->left * screen.scale;
      const int y = top + button->top * screen.scale;
      EXPECT_TRUE(x >= 0 && y >= 0 && x + button->width * screen.scale <= screen.width &&
                  y + button->height * screen.scale <= screen.height)
          << what << ": " << button->name << " stands at " << x << "," << y;
    }
    std::this_thread::sleep_for(500ms);
    const Screenshot shot = small.Grab();
    KeepOnFailure(shot, "small-screen-" + std::to_string(screen.width));
    testing_support::Stop(launched);
  }
}

// The keyboard works the window, with and without a compositing manager: Tab goes from button
// to button, the game's first, and marks the one it reached (nothing is marked before the first
// Tab); Enter or Space presses it (here the close button, which ends the launcher).
TEST_F(WindowUnderXvfb, TabReachesTheButtonsAndEnterOrSpacePressesThem) {
  Configure("http://127.0.0.1:9/");
  constexpr std::uint32_t kTab = 0xFF09, kReturn = 0xFF0D, kSpace = 0x20;
  const struct {
    bool compositor;
    std::uint32_t press;
  } cases[] = {{false, kReturn}, {true, kSpace}};
  const skin::FormControl& check = *skin::FindControl("FullCheckBtn");
  for (const auto& c : cases) {
    const char* what = c.compositor ? "with a compositor" : "without a compositor";
    const pid_t compositor =
        c.compositor ? testing_support::Spawn({"xcompmgr"}, {"DISPLAY=" + display.Name()}) : -1;
    if (c.compositor) {
      ASSERT_TRUE(VirtualDisplay::Await([&] { return display.Compositing(); }, 10s));
    }
    Start({"--preview"});
    const auto windows = WaitForWindows();
    const auto [left, top] = display.Position(windows.background);
    auto checkButton = [&] {
      return Part(display.Grab(), left + check.left, top + check.top, check.width, check.height);
    };
    // Drawn and settled, before any key.
    std::vector<std::uint32_t> atRest;
    ASSERT_TRUE(VirtualDisplay::Await(
        [&] {
          const auto before = checkButton();
          std::this_thread::sleep_for(200ms);
          atRest = checkButton();
          return atRest == before && atRest != std::vector<std::uint32_t>(atRest.size(), 0);
        },
        10s))
        << what;
    display.PressKey(kTab);  // the start button
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(checkButton(), atRest) << what << ": the full-check button is marked too early";
    display.PressKey(kTab);  // the full-check button
    EXPECT_TRUE(VirtualDisplay::Await([&] { return checkButton() != atRest; }, 5s))
        << what << ": no focus mark on the full-check button";
    Screenshot shot = display.Grab();
    KeepOnFailure(shot, std::string("focus-mark-") + (c.compositor ? "composited" : "plain"));
    // Website, Discord, Facebook, YouTube, minimise, close.
    for (int i = 0; i < 6; ++i) {
      display.PressKey(kTab);
    }
    display.PressKey(c.press);
    EXPECT_EQ(testing_support::WaitFor(running, 10s), 0) << what << ": the close button";
    testing_support::Stop(running);
    testing_support::Stop(compositor);
    if (c.compositor) {
      VirtualDisplay::Await([&] { return !display.Compositing(); }, 10s);
    }
  }
}

// An operator's preview shows the skin's status lines one after another, not one fixed line.
TEST_F(WindowUnderXvfb, ThePreviewsStatusLineChangesByItself) {
  Configure("http://127.0.0.1:9/");
  Start({"--preview"});
  const auto windows = WaitForWindows();
  const auto [left, top] = display.Position(windows.background);
  const skin::FormControl& status = *skin::FindControl("lblStatus");
  auto statusLine = [&] {
    return Part(display.Grab(), left + status.left, top + status.top, status.width, 12);
  };
  // Drawn (not the screen's black), then another line within a few seconds.
  std::vector<std::uint32_t> first;
  ASSERT_TRUE(VirtualDisplay::Await(
      [&] {
        first = statusLine();
        return first != std::vector<std::uint32_t>(first.size(), 0);
      },
      10s));
  EXPECT_TRUE(VirtualDisplay::Await([&] { return statusLine() != first; }, 10s));
}

}  // namespace
