// The window's parts that stand alone: pixel work, the desktop entry, the browser rules, the
// taskbar signal.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <cstdio>
#include <regex>
#include <sstream>

#include "engine/formats/Dialogs.h"
#include "support/RecordingDialogs.h"
#include "support/TempDir.h"
#include "window/BrowserPanel.h"
#include "window/Fonts.h"
#include "window/RenderStatus.h"
#include "window/TLabel.h"
#ifdef LAUNCHER_BROWSER_MODULE
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>
#endif
#include "platform/StopOnSignals.h"
#include "window/Misc.h"
#include "window/Placement.h"
#include "window/UnityTaskbar.h"
#include "window/WindowShape.h"

namespace window {
namespace {

// A language change shows the status again from the label's Tag: the message in the new
// language, the trailing path after a negative Tag, and the new language's face on the three
// labels; Tag 0 leaves everything as it is.
TEST(RenderStatus, ALanguageChangeShowsTheTagsMessageInTheNewLanguage) {
  const auto resources = platform::ResourceBundle::ReadFromFile(LAUNCHER_EXE);
  const engine::StringTable table(resources);
  const struct {
    int base;
    std::int32_t tag;
    std::u16string trailing;
    std::u16string caption;  // empty: untouched
  } cases[] = {
      {engine::kEnglishBase, -4, u"patch\\a.dat", u"Downloading patch\\a.dat"},
      {engine::kPortugueseBase, -4, u"patch\\a.dat", u"Baixando patch\\a.dat"},
      {engine::kEnglishBase, 6, u"ignored", u"You may start the game"},
      {engine::kPortugueseBase, 1, u"", u"Verificando os arquivos..."},
      {engine::kEnglishBase, 0, u"x", u""},
  };
  for (const auto& c : cases) {
    engine::MessageList list;
    engine::LoadMessages(list, table, c.base);
    QWidget form;
    TLabel status(&form), download(&form), speed(&form);
    for (TLabel* label : {&status, &download, &speed}) {
      label->SetFontName(u"design font");
    }
    status.SetCaption(u"as before");
    status.SetTag(c.tag);
    RenderStatus(status, download, speed, list, c.trailing);
    const bool touched = !c.caption.empty();
    EXPECT_EQ(status.Caption(), touched ? c.caption : u"as before") << c.tag;
    for (const TLabel* label : {&status, &download, &speed}) {
      EXPECT_EQ(label->font().family(), touched ? "Quattrocento" : "design font") << c.tag;
    }
  }
  engine::MessageList list;
  engine::LoadMessages(list, table, engine::kEnglishBase);
  for (std::int32_t tag : {17, -17, INT32_MIN}) {
    QWidget form;
    TLabel status(&form), download(&form), speed(&form);
    status.SetTag(tag);
    EXPECT_THROW(RenderStatus(status, download, speed, list, u""), engine::ListIndexError) << tag;
  }
}

// A font entry that names a font the launcher lacks, or no font at all, ends the start with the
// box the launcher has always shown; its details, which the terminal prints after the box's
// line, say in plain words what is wrong and how the operator mends it.
TEST(Fonts, AFontTheLauncherCannotRegisterStopsTheStartSayingWhatToMend) {
  platform::ResourceBundle resources;
  resources.Put(platform::ResourceKey::Named(platform::ResourceType::RcData, "Notes"),
                std::vector<std::uint8_t>(64, 'x'));
  const std::filesystem::path launcher = "/games/orvane/launcher";
  const std::string mend =
      "\n  The server's operator mends the launcher with: skinwright font set "
      "/games/orvane/launcher FONT\\.otf --face \"FACE\"\n$";
  const struct {
    std::u16string entry;
    std::string expected;  // stderr, a regular expression
  } cases[] = {
      {u"Trajan|Trajan Pro",
       "FindResource: Failure\n  Entry 100 of the launcher's string table, \"Trajan\\|Trajan "
       "Pro\", names the labels' font: the resource \"Trajan\" with the face \"Trajan "
       "Pro\"\\. The launcher holds no resource of that name\\." +
           mend},
      {u"notes|Notes",
       "AddFontMemResourceEx: Failure\n  Entry 100 .* the resource \"notes\" with the face "
       "\"Notes\"\\. That resource is no font file the system can load \\(TrueType or "
       "OpenType\\)\\." +
           mend},
      {u"Trajan Pro",
       "FindResource: Failure\n  Entry 100 of the launcher's string table, \"Trajan Pro\", "
       "should name the labels' font as RESOURCE\\|FACE\\." +
           mend},
  };
  for (const auto& c : cases) {
    testing_support::RecordingDialogs window;  // its boxes wait for the player
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(RegisterFontResource(resources, 100, c.entry, launcher, window));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::regex_search(said, std::regex(c.expected))) << said;
    ASSERT_EQ(window.Boxes().size(), 1u);
    EXPECT_EQ(window.Boxes()[0].text, u"Failure");
    EXPECT_NE(window.Boxes()[0].details.find(u"skinwright font set"), std::u16string::npos);
  }
}

TEST(WindowShape, PremultipliedAlphaRoundsLikeMulDiv) {
  const struct {
    QRgb in;
    QRgb out;
  } cases[] = {
      {qRgba(255, 10, 3, 128), qRgba(128, 5, 2, 128)},
      {qRgba(255, 255, 255, 0), qRgba(0, 0, 0, 0)},
      {qRgba(12, 34, 56, 255), qRgba(12, 34, 56, 255)},
      {qRgba(1, 1, 1, 128), qRgba(1, 1, 1, 128)},  // 0.502 rounds up
      {qRgba(1, 1, 1, 127), qRgba(0, 0, 0, 127)},  // 0.498 rounds down
  };
  for (const auto& c : cases) {
    QImage picture(1, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, c.in);
    const QImage out = Premultiplied(picture);
    EXPECT_EQ(out.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(reinterpret_cast<const QRgb*>(out.constScanLine(0))[0], c.out) << std::hex << c.in;
  }
  QImage opaque(1, 1, QImage::Format_RGB32);  // no alpha channel: opaque
  opaque.fill(qRgb(9, 8, 7));
  EXPECT_EQ(reinterpret_cast<const QRgb*>(Premultiplied(opaque).constScanLine(0))[0],
            qRgba(9, 8, 7, 255));
}

TEST(WindowShape, RegionAndDragMap) {
  QImage withAlpha(4, 2, QImage::Format_ARGB32);
  withAlpha.fill(qRgba(1, 2, 3, 255));
  withAlpha.setPixel(0, 0, qRgba(1, 2, 3, 0));
  withAlpha.setPixel(3, 1, qRgba(9, 9, 9, 0));
  QImage withoutAlpha(4, 2, QImage::Format_RGB32);
  withoutAlpha.fill(qRgb(0, 0, 0));
  const std::vector<ControlShape> controls = {
      {QRect(10, 10, 4, 2), true, true, false, &withAlpha},
      {QRect(20, 10, 4, 2), true, true, false, &withoutAlpha},
      {QRect(30, 10, 5, 5), false, false, true, nullptr},  // hidden label
      {QRect(40, 10, 5, 5), true, false, true, nullptr},   // label
  };
  const QRegion region = BuildRegion(controls);
  EXPECT_FALSE(region.contains(QPoint(10, 10)));  // clear pixels leave
  EXPECT_FALSE(region.contains(QPoint(13, 11)));
  EXPECT_TRUE(region.contains(QPoint(11, 10)));
  EXPECT_TRUE(region.contains(QPoint(20, 10)));   // no alpha: the whole rectangle
  EXPECT_FALSE(region.contains(QPoint(31, 11)));  // hidden: nothing
  EXPECT_TRUE(region.contains(QPoint(41, 11)));

  const QImage map = BuildDragMap(QSize(60, 20), controls);
  EXPECT_EQ(qGray(map.pixel(41, 11)), 255);  // a visible label
  EXPECT_EQ(qGray(map.pixel(31, 11)), 0);    // hidden
  EXPECT_EQ(qGray(map.pixel(11, 11)), 0);    // buttons keep their clicks
  EXPECT_EQ(qGray(map.pixel(5, 5)), 0);
}

// With translucency a window is there wherever its picture is not fully transparent; without,
// where the picture is at least half opaque, drawn in its own colours at full opacity.
TEST(WindowShape, RegionsAndPictureFollowTheAlpha) {
  const struct {
    int alpha;
    bool opaque;  // OpaqueRegion
    bool inside;  // InsideRegion, WithoutTranslucency
  } cases[] = {{0, false, false}, {1, true, false},  {127, true, false},
               {128, true, true}, {200, true, true}, {255, true, true}};
  QImage picture(static_cast<int>(std::size(cases)), 1, QImage::Format_ARGB32);
  for (int x = 0; x < picture.width(); ++x) {
    picture.setPixel(x, 0, qRgba(200, 100, 50, cases[x].alpha));
  }
  const QRegion opaque = OpaqueRegion(picture);
  const QRegion inside = InsideRegion(picture);
  const QImage drawn = WithoutTranslucency(picture);
  for (int x = 0; x < picture.width(); ++x) {
    EXPECT_EQ(opaque.contains(QPoint(x, 0)), cases[x].opaque) << cases[x].alpha;
    EXPECT_EQ(inside.contains(QPoint(x, 0)), cases[x].inside) << cases[x].alpha;
    EXPECT_EQ(drawn.pixel(x, 0), cases[x].inside ? qRgba(200, 100, 50, 255) : 0u) << cases[x].alpha;
  }
  QImage withoutAlpha(3, 2, QImage::Format_RGB32);
  withoutAlpha.fill(qRgb(0, 0, 0));
  EXPECT_EQ(OpaqueRegion(withoutAlpha), QRegion(0, 0, 3, 2));
  EXPECT_EQ(InsideRegion(withoutAlpha), QRegion(0, 0, 3, 2));
}

// The window opens centred; a screen too small for it (a small one, or one scaled up) still
// shows every button, and as much of the picture as it can.
TEST(Placement, EveryButtonStaysWithinReach) {
  // The shipped form: an 800x600 window, its picture's panel, the buttons' bounding box.
  const WindowParts form{QSize(800, 600), QRect(40, 20, 720, 540), QRect(273, 89, 487, 357)};
  const struct {
    const char* what;
    QRect screen;  // the free area
    QPoint wanted;
    QPoint placed;
  } cases[] = {
      {"room enough: centred, as always", {0, 0, 1000, 700}, {100, 50}, {100, 50}},
      {"room enough, asked for a place partly off", {0, 0, 1000, 700}, {900, -300}, {240, -20}},
      {"a second screen, a panel at its top", {1920, 30, 1280, 994}, {2160, 227}, {2160, 227}},
      // The picture does not fit: the buttons do, as near the centre as they can be.
      {"640x480", {0, 0, 640, 480}, {-80, -60}, {-120, -60}},
      {"1024x768 scaled twice: 512x384", {0, 0, 512, 384}, {-144, -108}, {-248, -89}},
      {"640x480 at 100,50", {100, 50, 640, 480}, {20, -10}, {-20, -10}},
      // Not even the buttons fit: they are centred, cut as little as can be on each side.
      {"400x300", {0, 0, 400, 300}, {-200, -150}, {-316, -117}},
  };
  for (const auto& c : cases) {
    const QPoint placed = KeepOnScreen(c.screen, form, c.wanted);
    EXPECT_EQ(placed, c.placed) << c.what;
    const QRect buttons = form.reach.translated(placed);
    if (form.reach.width() <= c.screen.width() && form.reach.height() <= c.screen.height()) {
      EXPECT_TRUE(c.screen.contains(buttons)) << c.what;
    }
  }
  // Without a picture or buttons to go by, the whole window is kept on the screen.
  EXPECT_EQ(KeepOnScreen({0, 0, 1000, 700}, {QSize(800, 600), {}, {}}, {500, 500}),
            QPoint(200, 100));
}

TEST(DesktopEntry, ValuesCannotBreakOutOfTheirLines) {
  DesktopEntry entry{u"/games/My \"Quoted\" $HOME `x` 100%/launcher",
                     u"Orvane\nExec=evil",
                     u"/games/My Game/",
                     u"Play Orvane Quillmoor",
                     "/icons/a.png",
                     u"Orvane\nQuillmoor"};
  const std::string text = DesktopEntryText(entry);
  EXPECT_EQ(text,
            "[Desktop Entry]\nType=Application\nVersion=1.0\n"
            "Name=Orvane\\nExec=evil\n"
            "Comment=Play Orvane Quillmoor\n"
            "Exec=\"/games/My \\\\\"Quoted\\\\\" \\\\$HOME \\\\`x\\\\` 100%%/launcher\"\n"
            "Path=/games/My Game/\n"
            "Icon=/icons/a.png\n"
            "StartupWMClass=Orvane\\nQuillmoor\n"
            "Terminal=false\nCategories=Game;\n");
}

TEST(DesktopEntry, WrittenOnlyWhereItCanBe) {
  testing_support::TempDir dir;
  DesktopEntry entry{u"/g/launcher", u"Game", u"/g/", u"Play", {}, {}};
  CreateDesktopIcon(entry, dir / "no-desktop");
  EXPECT_FALSE(std::filesystem::exists(dir / "no-desktop"));
  entry.linkName.clear();
  CreateDesktopIcon(entry, dir.Path());
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
  entry.linkName = u"Sub\\Game";  // below the desktop; the folder does not exist: nothing
  CreateDesktopIcon(entry, dir.Path());
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(StartDetached, TheGameRunsInItsOwnFolder) {
  testing_support::TempDir dir;
  std::filesystem::create_directories(dir / "bin");
  testing_support::WriteFile(dir / "bin/game", "#!/bin/sh\npwd > \"$PWD/started-in\"\n");
  std::filesystem::permissions(dir / "bin/game", std::filesystem::perms(0755));
  ASSERT_TRUE(StartDetached(dir / "bin/game", dir / "bin"));
  QElapsedTimer waited;
  waited.start();
  while (!std::filesystem::exists(dir / "bin/started-in") && waited.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  ASSERT_TRUE(std::filesystem::exists(dir / "bin/started-in"));
  QElapsedTimer written;
  written.start();
  while (testing_support::ReadFile(dir / "bin/started-in").empty() && written.elapsed() < 5000) {
  }
  EXPECT_EQ(testing_support::ReadFile(dir / "bin/started-in"),
            std::filesystem::canonical(dir / "bin").string() + "\n");
  EXPECT_FALSE(StartDetached(dir / "bin/missing", dir / "bin"));
}

// The launcher blocks its stop signals in every thread and ignores SIGPIPE; the game it starts
// must inherit none of that, or it could not be stopped or closed as usual.
TEST(StartDetached, TheGameStartsWithNoSignalBlockedOrIgnored) {
  testing_support::TempDir dir;
  testing_support::WriteFile(dir / "game",
                             "#!/bin/sh\ngrep -E '^Sig(Blk|Ign):' /proc/self/status > signals.part"
                             " && mv signals.part signals\n");
  std::filesystem::permissions(dir / "game", std::filesystem::perms(0755));
  {
    const platform::StopOnSignals launcherSignals;
    ASSERT_TRUE(StartDetached(dir / "game", dir.Path()));
  }
  QElapsedTimer waited;
  waited.start();
  while (!std::filesystem::exists(dir / "signals") && waited.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  // Masks of signals 1 to 64, in hexadecimal; the C library keeps its own two (32 and 33) to
  // itself.
  std::istringstream lines(testing_support::ReadFile(dir / "signals"));
  std::string name;
  std::string mask;
  for (const char* expected : {"SigBlk:", "SigIgn:"}) {
    ASSERT_TRUE(lines >> name >> mask);
    EXPECT_EQ(name, expected);
    EXPECT_EQ(std::stoull(mask, nullptr, 16) & ~0x180000000ull, 0u) << name << " " << mask;
  }
}

TEST(BrowserRules, FirstPageInsideThenEverythingOutside) {
  testing_support::RecordingDialogs dialogs;
  std::vector<QUrl> outside;
  BrowserRules rules([&](const QUrl& url) { outside.push_back(url); }, dialogs);
  EXPECT_TRUE(rules.AcceptNavigation(QUrl("https://news.example.org/")));
  EXPECT_TRUE(rules.AcceptNewWindow(QUrl("https://news.example.org/")));
  EXPECT_FALSE(rules.DocumentComplete(false));  // not complete: nothing changes
  EXPECT_FALSE(rules.Loaded());
  EXPECT_TRUE(rules.DocumentComplete(true));
  EXPECT_FALSE(rules.DocumentComplete(true));  // shown once
  EXPECT_TRUE(dialogs.Boxes().empty());

  EXPECT_FALSE(rules.AcceptNavigation(QUrl("https://example.org/story")));
  ASSERT_EQ(outside.size(), 1u);
  EXPECT_EQ(outside[0], QUrl("https://example.org/story"));
  EXPECT_FALSE(rules.AcceptNewWindow(QUrl("https://news.example.org/")));
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(dialogs.Boxes()[0].caption, u"NewWindow2");
  EXPECT_EQ(dialogs.Boxes()[0].text, u"https://news.example.org/");
  EXPECT_EQ(dialogs.Boxes()[0].icon, engine::DialogIcon::Information);
}

#ifdef LAUNCHER_BROWSER_MODULE
// Waits, serving events, until `done` holds (or 20 seconds have passed).
template <typename Done>
bool Await(Done done) {
  QElapsedTimer waited;
  waited.start();
  while (!done() && waited.elapsed() < 20000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return done();
}

TEST(BrowserPanel, TheWebViewFollowsTheRules) {
  testing_support::RecordingDialogs dialogs;
  testing_support::TempDir dir;
  testing_support::WriteFile(
      dir / "page.html",
      "<html><body><a id='story' href='https://example.org/story'>story</a>"
      "<a id='popup' target='_blank' href='https://example.org/popup'>new</a>"
      "</body></html>");
  QWidget parent;
  parent.resize(400, 300);
  parent.show();
  std::vector<QUrl> outside;
  int shown = 0;
  auto panel = std::make_unique<BrowserPanel>(
      &parent, QRect(0, 0, 300, 200), [&](const QUrl& url) { outside.push_back(url); }, dialogs,
      [&] { ++shown; }, LAUNCHER_BROWSER_MODULE);
  ASSERT_TRUE(panel->Available());
  EXPECT_FALSE(panel->Shown());
  const QUrl page = QUrl::fromLocalFile(QString::fromStdString((dir / "page.html").string()));
  panel->Navigate(page);
  ASSERT_TRUE(Await([&] { return shown == 1; }));
  EXPECT_TRUE(panel->Shown());
  EXPECT_TRUE(panel->Rules().Loaded());

  // The web view comes from the module; the test drives it as a player's clicks would.
  auto* view = parent.findChild<QWebEngineView*>();
  ASSERT_NE(view, nullptr);
  auto click = [&](const char* id) {
    view->page()->runJavaScript(QString("document.getElementById('%1').click()").arg(id));
  };
  click("story");
  ASSERT_TRUE(Await([&] { return !outside.empty(); }));
  EXPECT_EQ(outside[0], QUrl("https://example.org/story"));
  EXPECT_EQ(view->url(), page);  // the panel keeps its page

  click("popup");
  ASSERT_TRUE(Await([&] { return !dialogs.Boxes().empty(); }));
  EXPECT_EQ(dialogs.Boxes()[0].caption, u"NewWindow2");
  EXPECT_EQ(QUrl(QString::fromStdU16String(dialogs.Boxes()[0].text)), page);
  EXPECT_EQ(shown, 1);
}
#endif

// A private session bus for the test, ended with it.
class SessionBus {
 public:
  SessionBus() {
    int out[2];
    if (::pipe(out) != 0) {
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>("--session"),
                    const_cast<char*>("--nofork"), const_cast<char*>("--print-address"), nullptr};
    if (posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv, environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    char buffer[512] = {};
    if (pid_ > 0 && ::read(out[0], buffer, sizeof buffer - 1) > 0) {
      address_ = QString::fromUtf8(buffer).trimmed();
    }
    ::close(out[0]);
  }
  ~SessionBus() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const QString& Address() const { return address_; }

 private:
  pid_t pid_ = -1;
  QString address_;
};

class Listener : public QObject {
  Q_OBJECT

 public slots:
  void Update(const QString& app, const QVariantMap& properties) {
    apps.push_back(app);
    updates.push_back(properties);
  }

 public:
  std::vector<QString> apps;
  std::vector<QVariantMap> updates;
};

TEST(UnityTaskbar, SignalsProgressOnTheSessionBus) {
  SessionBus bus;
  if (bus.Address().isEmpty()) {
    GTEST_SKIP() << "dbus-daemon is not available";
  }
  {
    QDBusConnection sender = QDBusConnection::connectToBus(bus.Address(), "sender");
    QDBusConnection receiver = QDBusConnection::connectToBus(bus.Address(), "receiver");
    ASSERT_TRUE(sender.isConnected());
    Listener listener;
    ASSERT_TRUE(receiver.connect(QString(), QString(), "com.canonical.Unity.LauncherEntry",
                                 "Update", &listener, SLOT(Update(QString, QVariantMap))));
    UnityTaskbar taskbar(sender, "application://Orvane Quillmoor.desktop");
    taskbar.SetProgressState(Taskbar::State::Normal);
    taskbar.SetProgressValue(25, 100);
    taskbar.SetProgressState(Taskbar::State::NoProgress);
    QElapsedTimer waited;
    waited.start();
    while (listener.updates.size() < 3 && waited.elapsed() < 5000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_EQ(listener.updates.size(), 3u);
    for (const auto& app : listener.apps) {
      EXPECT_EQ(app, "application://Orvane Quillmoor.desktop");
    }
    EXPECT_EQ(listener.updates[0].value("progress-visible").toBool(), true);
    EXPECT_DOUBLE_EQ(listener.updates[1].value("progress").toDouble(), 0.25);
    EXPECT_EQ(listener.updates[2].value("progress-visible").toBool(), false);
  }
  QDBusConnection::disconnectFromBus("sender");
  QDBusConnection::disconnectFromBus("receiver");
}

}  // namespace
}  // namespace window

#include "WindowPartsTest.moc"
