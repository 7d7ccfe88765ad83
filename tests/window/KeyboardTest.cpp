// The window without a pointer: Tab reaches the buttons, Enter and Space press them, a focus mark
// shows where the keyboard is once Tab has been used; and what assistive tools call each control.

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>

#include "window/WindowFixture.h"  // IWYU pragma: keep

namespace window_tests {
namespace {

class Keyboard : public WindowFixture {
 protected:
  // Both windows on the screen, after their run, the foreground active.
  void ShowWindows() {
    CreateWindows();
    WaitForRun();
    background->show();
    Fg().show();
    Fg().activateWindow();
    QElapsedTimer waited;
    waited.start();
    ui.ProcessUntil(
        [&] { return QApplication::activeWindow() == foreground || waited.elapsed() > 5000; });
    ASSERT_EQ(QApplication::activeWindow(), foreground);
  }
  // A key pressed and released, as the keyboard delivers it: to the widget with the focus.
  void Key(int key) {
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QWidget* to = QApplication::focusWidget() != nullptr ? QApplication::focusWidget()
                                                           : QApplication::activeWindow();
      QKeyEvent event(type, key, Qt::NoModifier);
      QApplication::sendEvent(to, &event);
    }
    QCoreApplication::processEvents();
  }
  // What the foreground shows where the control stands.
  QImage Showing(const QWidget* control) { return Fg().grab(control->geometry()).toImage(); }
};

TEST_F(Keyboard, TabReachesTheButtonsAndEnterOrSpacePressesThem) {
  ShowWindows();
  // Until the first Tab nothing is marked: the window looks as it always did.
  const QImage fullCheckAtRest = Showing(Fg().FullCheckBtn);
  // The buttons by name: findChildren cannot tell a button from another widget, as the skin's
  // controls carry no meta-object of their own.
  const components::TImgBtn* buttons[] = {
      Fg().CloseBtn, Fg().MinBtn,       Fg().WebsiteBtn, Fg().ForumBtn,      Fg().FbBtn, Fg().CpBtn,
      Fg().StartBtn, Fg().FullCheckBtn, Fg().engBtn,     Fg().secondlangBtn, Fg().LbBtn};
  for (const auto* button : buttons) {
    EXPECT_FALSE(button->FocusMarkShown()) << button->objectName().toStdString();
  }
  // The game first, the window's own buttons last; hidden ones are passed over.
  const components::TImgBtn* order[] = {Fg().StartBtn, Fg().FullCheckBtn, Fg().WebsiteBtn,
                                        Fg().LbBtn,    Fg().FbBtn,        Fg().CpBtn,
                                        Fg().MinBtn,   Fg().CloseBtn,     Fg().StartBtn};
  for (const auto* button : order) {
    Key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), button) << button->objectName().toStdString();
    EXPECT_TRUE(button->FocusMarkShown()) << button->objectName().toStdString();
    if (button == Fg().StartBtn) {
      // Another button's place is drawn as before.
      EXPECT_EQ(Showing(Fg().FullCheckBtn), fullCheckAtRest);
    }
    if (button == Fg().FullCheckBtn) {
      EXPECT_NE(Showing(Fg().FullCheckBtn), fullCheckAtRest) << "no focus mark";
    }
  }
  // Enter presses the website's button, Space the Discord one.
  Key(Qt::Key_Tab);
  Key(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), Fg().WebsiteBtn);
  Key(Qt::Key_Return);
  Key(Qt::Key_Tab);
  Key(Qt::Key_Space);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], QUrl("https://example.org/home"));
  EXPECT_EQ(opened[1], QUrl("mailto:team@example.org"));
  // Back to the start button: Enter starts the game, and the launcher closes.
  for (int i = 0; i < 5; ++i) {  // Facebook, YouTube, minimise, close, start
    Key(Qt::Key_Tab);
  }
  ASSERT_EQ(QApplication::focusWidget(), Fg().StartBtn);
  Key(Qt::Key_Enter);
  EXPECT_EQ(started.size(), 1u);
  EXPECT_FALSE(background->isVisible());
}

// The background window carries the taskbar's button and the picture a player may click: when it
// becomes the active one, the keyboard goes on to the controls in the foreground.
TEST_F(Keyboard, TheKeyboardFollowsTheControlsWhenTheBackgroundIsActivated) {
  ShowWindows();
  background->activateWindow();
  QElapsedTimer waited;
  waited.start();
  ui.ProcessUntil([&] {
    return (waited.elapsed() > 300 && QApplication::activeWindow() == foreground) ||
           waited.elapsed() > 5000;
  });
  EXPECT_EQ(QApplication::activeWindow(), foreground);
  Key(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), Fg().StartBtn);
}

// Assistive tools find every control under a name: each button by what it does, each bar by
// what it measures, and each label by its whole text however it is painted.
TEST_F(Keyboard, EveryControlHasAnAccessibleName) {
  CreateWindows();
  WaitForRun();
  const std::pair<QWidget*, const char*> named[] = {
      {Fg().StartBtn, "Start the game"},
      {Fg().FullCheckBtn, "Full check"},
      {Fg().WebsiteBtn, "Website"},
      {Fg().LbBtn, "Discord"},
      {Fg().FbBtn, "Facebook"},
      {Fg().CpBtn, "YouTube"},
      {Fg().ForumBtn, "Forum"},
      {Fg().MinBtn, "Minimise"},
      {Fg().CloseBtn, "Close"},
      {Fg().engBtn, "First language"},
      {Fg().secondlangBtn, "Second language"},
      {Fg().file_progress, "Current file"},
      {Fg().total_progress, "Whole update"},
  };
  for (const auto& [control, name] : named) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    ASSERT_NE(accessible, nullptr) << name;
    EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), name);
  }
  EXPECT_EQ(QAccessible::queryAccessibleInterface(Fg().total_progress)->role(),
            QAccessible::ProgressBar);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(Fg().total_progress)->text(QAccessible::Value),
            "100%");  // the run has ended
  // Every other child that the player can meet has a name too.
  for (QWidget* child : Fg().findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isWindow()) {
      continue;
    }
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(child);
    ASSERT_NE(accessible, nullptr);
    const bool emptyLabel = dynamic_cast<window::TLabel*>(child) != nullptr &&
                            static_cast<window::TLabel*>(child)->text().isEmpty();
    if (!emptyLabel) {
      EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
          << child->objectName().toStdString();
    }
  }
  const QString path(300, QChar('x'));
  Fg().lblStatus->SetCaption(u"Downloading " + path.toStdU16String());
  EXPECT_EQ(QAccessible::queryAccessibleInterface(Fg().lblStatus)->text(QAccessible::Name),
            "Downloading " + path);
}

}  // namespace
}  // namespace window_tests
