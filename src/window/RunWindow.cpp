#include "window/RunWindow.h"

#include <xcb/xcb.h>

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QIcon>
#include <QPixmap>
#include <QTimer>
#include <cstdlib>
#include <thread>
#include <utility>

#include "engine/formats/Branding.h"
#include "engine/formats/Messages.h"
#include "engine/formats/Settings.h"
#include "platform/ExecutablePath.h"
#include "platform/ExecutableResources.h"
#include "platform/Files.h"
#include "platform/StopOnSignals.h"
#include "skin/PackFormat.h"
#include "window/Compositor.h"
#include "window/MainWnd.h"
#include "window/Misc.h"
#include "window/QtDialogs.h"
#include "window/QtUiThread.h"
#include "window/UnityTaskbar.h"
#include "window/WindowShape.h"

#ifndef LAUNCHER_WEBSITE_URL
#define LAUNCHER_WEBSITE_URL ""
#define LAUNCHER_FACEBOOK_URL ""
#define LAUNCHER_YOUTUBE_URL ""
#define LAUNCHER_DISCORD_URL ""
#define LAUNCHER_PANEL_URL ""
#endif

namespace window {
namespace {

// The two windows must stand exactly on top of each other, and Wayland does not let a program
// place its windows: under Wayland the launcher runs on X11 (XWayland) unless the user chose a
// platform. Only the toolkit sees the choice; the game started later inherits none of it.
class PreferX11 {
 public:
  PreferX11()
      : chosen_(!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") &&
                !qEnvironmentVariableIsEmpty("DISPLAY")) {
    if (chosen_) {
      qputenv("QT_QPA_PLATFORM", "xcb");
    }
  }
  // Once the application object has chosen its platform.
  void Chosen() const {
    if (chosen_) {
      qunsetenv("QT_QPA_PLATFORM");
    }
  }

 private:
  bool chosen_;
};

// The window paints without OpenGL; only the browser panel's web view needs it. Without a panel
// page, the toolkit is kept from setting up OpenGL on X11, which loads the system's software
// renderer on machines without a driver (a tenth of a second and more at every start). Only the
// toolkit sees the choice; the game started later inherits none of it.
class OpenGlOnlyForThePanel {
 public:
  explicit OpenGlOnlyForThePanel(bool panel)
      : chosen_(!panel && !qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) {
    if (chosen_) {
      qputenv("QT_XCB_GL_INTEGRATION", "none");
    }
  }
  void Chosen() const {
    if (chosen_) {
      qunsetenv("QT_XCB_GL_INTEGRATION");
    }
  }

 private:
  bool chosen_;
};

// Whether the session has a message bus already: its address is given, or its socket is where
// the login session puts it.
bool SessionBusExists() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ||
         (!runtime.isEmpty() && std::filesystem::exists(runtime.toStdString() + "/bus"));
}

// Without a session bus, the toolkit's accessibility bridge asks for one at the first text it
// shows, and the message bus library then starts a bus daemon of its own: a quarter of a second
// at every start, and a daemon left running after the launcher ends. A screen reader needs a
// session bus anyway, so without one the toolkit is told there is none; it looks once, at once,
// and only the toolkit sees the choice.
class NoBusStartedForTheToolkit {
 public:
  NoBusStartedForTheToolkit() : chosen_(!SessionBusExists()) {
    if (chosen_) {
      qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    }
  }
  // Once the application object exists: the bridge asks now, before the update run (whose
  // libcurl reads the environment) begins. The toolkit's own reads and writes of it are locked.
  void Chosen() const {
    if (chosen_) {
      QAccessible::isActive();
      qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
  }

 private:
  bool chosen_;
};

// The launcher's icon (its "icon" resource), for the taskbar and the window switcher.
QIcon LauncherIcon(const platform::ResourceBundle& resources) {
  QPixmap picture;
  if (const auto bytes = resources.Find(platform::ResourceType::RcData, "icon")) {
    picture.loadFromData(bytes->data(), static_cast<uint>(bytes->size()));
  }
  return picture.isNull() ? QIcon() : QIcon(picture);
}

// SIGTERM, SIGINT and SIGHUP while the window is up: the launcher stops as a closed window does,
// and does not wait for a box the player has not closed (a logout would kill it half-way). On
// the window's thread: the run is asked to stop, every box closes and no new one opens (each
// still reaches the support log), and every event loop ends.
class StopBySignals {
 public:
  // `foreground` is where the foreground window will be, once there is one.
  StopBySignals(platform::StopOnSignals* stopSignals, QtDialogs* dialogs,
                TMainForm* const* foreground)
      : stopSignals_(stopSignals) {
    if (stopSignals_ == nullptr) {
      return;
    }
    stopSignals_->OnStop([this, dialogs, foreground] {
      QMetaObject::invokeMethod(
          &context_,
          [this, dialogs, foreground] {
            stopped_ = true;
            TMainForm* form = foreground != nullptr ? *foreground : nullptr;
            if (form != nullptr && form->updater != nullptr) {
              form->updater->Terminate();
            }
            if (dialogs != nullptr) {
              dialogs->StopShowing();
            }
            QCoreApplication::exit(1);
          },
          Qt::QueuedConnection);
    });
  }
  ~StopBySignals() {
    if (stopSignals_ != nullptr) {
      stopSignals_->OnStop(nullptr);
    }
  }
  StopBySignals(const StopBySignals&) = delete;
  StopBySignals& operator=(const StopBySignals&) = delete;

  // Whether a stop reached the window's thread (then no event loop may begin any more).
  bool Stopped() const { return stopped_; }

 private:
  platform::StopOnSignals* stopSignals_;
  QObject context_;       // what is handed to the window's thread goes with it
  bool stopped_ = false;  // on the window's thread
};

// Stops the foreground window's run, if one is going, and waits for it, serving its calls
// meanwhile; then tells how it ended (Running: there was no run).
engine::RunOutcome StopRun(TMainForm* foreground, engine::UiThread& ui) {
  if (foreground == nullptr || foreground->updater == nullptr) {
    return engine::RunOutcome::Running;
  }
  engine::TDownloaderThread& run = *foreground->updater;
  run.Terminate();
  ui.ProcessUntil([&run] { return run.Finished() || !run.Started(); });
  return run.Outcome();
}

}  // namespace

bool DisplayAvailable() {
  if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ||
      (qEnvironmentVariableIsEmpty("DISPLAY") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))) {
    return true;  // the user chose the platform, or Wayland without X11
  }
  int screen = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screen);
  const bool reachable = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return reachable;
}

void ShowStartupError(int argc, char** argv,
                      const std::function<void(engine::Dialogs& dialogs)>& show,
                      engine::BoxRecorder* log, platform::StopOnSignals* stopSignals) {
  const PreferX11 platform;
  const NoBusStartedForTheToolkit bus;
  QApplication application(argc, argv);
  platform.Chosen();
  bus.Chosen();
  QtDialogs dialogs(&application);
  engine::LoggedDialogs logged(dialogs, log);
  const StopBySignals stop(stopSignals, &dialogs, nullptr);
  show(logged);
}

int RunWindow(int argc, char** argv, const WindowOptions& options) {
  // The browser module, when the panel has a page, shares OpenGL contexts. Without one, no
  // OpenGL is set up at all (asking for shared contexts then would only print a warning).
  const bool panel = !QUrl(LAUNCHER_PANEL_URL).isEmpty();
  if (panel) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  }
  const PreferX11 platform;
  const OpenGlOnlyForThePanel openGl(panel);
  const NoBusStartedForTheToolkit bus;
  // The skin's pictures are decoded while the toolkit connects to the display. A pack that
  // cannot be restored is left to the background window, which says so in its turn.
  engine::LauncherConfiguration& configuration = *options.configuration;
  const platform::ResourceBundle& resources = *configuration.resources;
  const auto pack = std::make_shared<components::TPngPack>();
  std::jthread skinDecoder([&resources, pack] {
    if (pack->Load(resources, skin::kPackResourceId)) {
      pack->DecodeAhead(TMainForm::PicturesNeeded());
    }
  });
  QApplication application(argc, argv);
  platform.Chosen();
  openGl.Chosen();
  bus.Chosen();
  application.setApplicationName(
      QString::fromStdU16String(std::u16string(engine::kDefaultProductName)));
  application.setQuitOnLastWindowClosed(true);
  QtUiThread ui(&application);
  QtDialogs dialogs(&application);
  engine::LoggedDialogs logged(dialogs, configuration.log);
  // The two windows: the background (MainForm) and the foreground on it (MainFormFG).
  TMainForm* MainForm = nullptr;
  TMainForm* MainFormFG = nullptr;
  const StopBySignals stop(options.stopSignals, &dialogs, &MainFormFG);

  WindowEnvironment environment;
  environment.configuration = &configuration;
  environment.dialogs = &logged;
  environment.endProcess = options.endProcess;
  environment.formPictures = std::make_shared<FormPictures>();
  environment.ui = &ui;
  environment.desktop = DesktopFolder();
  environment.iconFolder = IconFolder();
  environment.links.website = QUrl(LAUNCHER_WEBSITE_URL);
  environment.links.facebook = QUrl(LAUNCHER_FACEBOOK_URL);
  environment.links.youtube = QUrl(LAUNCHER_YOUTUBE_URL);
  environment.links.discord = QUrl(LAUNCHER_DISCORD_URL);
  environment.panelAddress = QUrl(LAUNCHER_PANEL_URL);
  environment.quitAfterUpdate = options.quitAfterUpdate;
  environment.preview = options.preview;
  environment.startProgram = &StartDetached;
  environment.createTaskbar = [&configuration]() -> std::unique_ptr<Taskbar> {
    // Only a session bus that is already there: asking for one would start a bus daemon.
    if (!SessionBusExists()) {
      return nullptr;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
      return nullptr;
    }
    const QString name = QString::fromStdU16String(configuration.AppSettings.shortcutName);
    return std::make_unique<UnityTaskbar>(bus, "application://" + name + ".desktop");
  };

  skinDecoder.join();
  environment.pack = pack;
  MainForm = new TMainForm(environment, nullptr);
  MainForm->FormCreate();
  if (MainForm->StartFailed()) {
    delete MainForm;
    return 1;
  }
  // Before the first window reaches the display: the windows' class is the product's name, and
  // docks match the windows with the desktop entry of the shortcut's name (the taskbar progress
  // too).
  application.setApplicationName(QString::fromStdU16String(configuration.productName));
  QGuiApplication::setDesktopFileName(
      QString::fromStdU16String(configuration.AppSettings.shortcutName));
  application.setWindowIcon(LauncherIcon(resources));
  CompositorWatch compositor([&MainForm, &MainFormFG](bool active) {
    for (TMainForm* form : {MainForm, MainFormFG}) {
      if (form != nullptr) {
        form->SetCompositing(active);
      }
    }
  });
  MainForm->SetCompositing(compositor.Active());
  // The foreground form starts the run as it is made: both windows are shown after that, so
  // that the run does not wait for the background window to reach the display.
  MainFormFG = new TMainForm(environment, MainForm);
  MainFormFG->FormCreate();
  if (MainFormFG->StartFailed()) {
    delete std::exchange(MainForm, nullptr);  // takes the foreground with it
    MainFormFG = nullptr;
    return 1;
  }
  MainFormFG->SetCompositing(compositor.Active());
  MainFormFG->move(MainForm->pos());
  MainForm->show();
  MainFormFG->show();
  MainFormFG->raise();

  QTimer watch;
  if (options.quitAfterUpdate) {
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (MainFormFG != nullptr && MainFormFG->updater && MainFormFG->updater->Finished()) {
        watch.stop();
        MainForm->close();
      }
    });
    // Looked at often: a script that waits for the outcome should not wait for the launcher.
    watch.start(10);
  }
  // A stop that a box's loop served while the windows were made: the main loop never begins.
  const int loop = stop.Stopped() ? 1 : application.exec();
  // The run ends before the windows go, leaving no temporary behind; how it ended decides the
  // exit code of a stop and of a script's close.
  const engine::RunOutcome outcome = StopRun(MainFormFG, ui);
  delete MainFormFG;  // first: its run may still serve calls while it ends
  delete MainForm;
  if (stop.Stopped() || options.quitAfterUpdate) {
    return outcome == engine::RunOutcome::Succeeded ? 0 : 1;
  }
  return loop;
}

}  // namespace window
