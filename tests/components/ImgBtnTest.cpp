#include "components/ImgBtn.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <cstring>

#include "components/FocusMark.h"

#include "support/RecordingDialogs.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

namespace components {
namespace {

Picture Solid(int width, int height, QRgb colour) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(colour);
  return Picture::FromPng(image);
}

// A button with four pictures of one size, enabled, showing Up.
struct Button {
  Button() {
    button.setObjectName("TestBtn");
    button.SetAutoSize(true);
    button.UpPict() = Solid(30, 20, 0xFF0000FF);
    button.OverPict() = Solid(30, 20, 0xFF00FF00);
    button.DownPict() = Solid(30, 20, 0xFFFF0000);
    button.DisPict() = Solid(30, 20, 0xFF808080);
    button.SetEnabled(true);
  }
  QRgb Shown() const { return button.Shown().image.pixel(0, 0); }
  void Key(QEvent::Type type, int key, bool autoRepeat = false) {
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(&button, &event);
  }
  void Send(QEvent::Type type, QPointF at = {5, 5}) {
    if (type == QEvent::Enter) {
      QEnterEvent event(at, at, at);
      QApplication::sendEvent(&button, &event);
    } else if (type == QEvent::Leave) {
      QEvent event(QEvent::Leave);
      QApplication::sendEvent(&button, &event);
    } else {
      QMouseEvent event(type, at, at, Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                        Qt::NoModifier);
      QApplication::sendEvent(&button, &event);
    }
  }
  TImgBtn button;
};

TEST(ImgBtn, PointerStates) {
  Button b;
  int clicks = 0;
  QRgb shownAtClick = 0;
  b.button.onClick = [&] {
    ++clicks;
    shownAtClick = b.Shown();
  };
  b.Send(QEvent::Enter);
  EXPECT_EQ(b.button.CurrentState(), TImgBtn::Over);
  EXPECT_EQ(b.Shown(), 0xFF00FF00u);

  // Press, drag out, release outside: Down while held, Up after, no click.
  b.Send(QEvent::MouseButtonPress);
  EXPECT_EQ(b.Shown(), 0xFFFF0000u);
  b.Send(QEvent::Leave);
  EXPECT_EQ(b.button.CurrentState(), TImgBtn::Down);  // pressed: leaving changes nothing
  b.Send(QEvent::MouseButtonRelease, {100, 100});
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(b.button.CurrentState(), TImgBtn::Up);
  EXPECT_FALSE(b.button.Pressed());

  // Press and release inside: the click runs while Down is shown, then Up.
  b.Send(QEvent::Enter);
  b.Send(QEvent::MouseButtonPress);
  b.Send(QEvent::MouseButtonRelease);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(shownAtClick, 0xFFFF0000u);
  EXPECT_EQ(b.button.CurrentState(), TImgBtn::Up);
  EXPECT_EQ(b.Shown(), 0xFF0000FFu);

  // Disabled: the pointer changes nothing.
  b.button.SetEnabled(false);
  EXPECT_EQ(b.Shown(), 0xFF808080u);
  for (auto type : {QEvent::Enter, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    b.Send(type);
    EXPECT_EQ(b.button.CurrentState(), TImgBtn::Disabled);
    EXPECT_EQ(b.Shown(), 0xFF808080u);
  }
  EXPECT_EQ(clicks, 1);
}

// Enter and Space work the focused button as the left button does: Down while the key is held,
// the click when it comes up, then Up. Other keys, repeats and a disabled button do nothing.
TEST(ImgBtn, EnterAndSpacePressTheButton) {
  Button b;
  EXPECT_EQ(b.button.focusPolicy(), Qt::TabFocus);  // Tab reaches it, a click does not focus it
  int clicks = 0;
  QRgb shownAtClick = 0;
  b.button.onClick = [&] {
    ++clicks;
    shownAtClick = b.Shown();
  };
  for (const int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    const int before = clicks;
    b.Key(QEvent::KeyPress, key);
    EXPECT_EQ(b.button.CurrentState(), TImgBtn::Down) << key;
    b.Key(QEvent::KeyPress, key, true);  // held: the keyboard repeats it
    EXPECT_EQ(clicks, before) << key;
    b.Key(QEvent::KeyRelease, key, true);
    EXPECT_EQ(clicks, before) << key;
    b.Key(QEvent::KeyRelease, key);
    EXPECT_EQ(clicks, before + 1) << key;
    EXPECT_EQ(shownAtClick, 0xFFFF0000u) << key;  // the click comes while Down is shown
    EXPECT_EQ(b.button.CurrentState(), TImgBtn::Up) << key;
  }
  b.Key(QEvent::KeyPress, Qt::Key_A);
  b.Key(QEvent::KeyRelease, Qt::Key_A);
  EXPECT_EQ(clicks, 3);

  // The focus leaves while the key is held: nothing is clicked.
  b.Key(QEvent::KeyPress, Qt::Key_Space);
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(&b.button, &out);
  EXPECT_EQ(b.button.CurrentState(), TImgBtn::Up);
  b.Key(QEvent::KeyRelease, Qt::Key_Space);
  EXPECT_EQ(clicks, 3);

  b.button.SetEnabled(false);
  b.Key(QEvent::KeyPress, Qt::Key_Return);
  b.Key(QEvent::KeyRelease, Qt::Key_Return);
  EXPECT_EQ(clicks, 3);
  EXPECT_EQ(b.Shown(), 0xFF808080u);
}

// Assistive tools see a button with its name that they can press, and that is pressed only when
// enabled.
TEST(ImgBtn, AssistiveToolsSeeAButtonTheyCanPress) {
  Button b;
  b.button.setAccessibleName("Start the game");
  int clicks = 0;
  b.button.onClick = [&] { ++clicks; };
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&b.button);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::Button);
  EXPECT_EQ(accessible->text(QAccessible::Name), "Start the game");
  EXPECT_TRUE(accessible->state().focusable);
  QAccessibleActionInterface* actions = accessible->actionInterface();
  ASSERT_NE(actions, nullptr);
  ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
  actions->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(clicks, 1);
  b.button.SetEnabled(false);
  EXPECT_TRUE(accessible->state().disabled);
  actions->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(clicks, 1);
}

// The focus mark is a ring along the picture's outline: two pixels wide, light outside and dark
// inside, never on the clear pixels (which are not part of the window).
TEST(ImgBtn, TheFocusMarkFollowsThePicturesOutline) {
  // 8x6, its left two columns clear and one pixel at half opacity (still inside).
  QImage picture(8, 6, QImage::Format_ARGB32);
  picture.fill(0xFF102030);
  for (int y = 0; y < 6; ++y) {
    picture.setPixel(0, y, 0x00FFFFFF);
    picture.setPixel(1, y, 0x00FFFFFF);
  }
  picture.setPixel(7, 5, 0x80102030);
  const QColor light(0xD4, 0xD4, 0xD4);
  const QImage mark = FocusMark(picture, light).convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(mark.size(), picture.size());
  // One row as a string: ' ' nothing, 'o' the light outer ring, 'i' the dark inner one.
  auto row = [&](int y) {
    std::string text;
    for (int x = 0; x < mark.width(); ++x) {
      const QRgb pixel = mark.pixel(x, y);
      text += qAlpha(pixel) == 0 ? ' ' : pixel == light.rgb() ? 'o' : 'i';
    }
    return text;
  };
  const char* expected[] = {"  oooooo", "  oiiiio", "  oi  io", "  oi  io", "  oiiiio", "  oooooo"};
  for (int y = 0; y < 6; ++y) {
    EXPECT_EQ(row(y), expected[y]) << "row " << y;
  }
  EXPECT_LT(qGray(mark.pixel(3, 1)), qGray(light.rgb()));  // the inner ring is darker
}

TEST(ImgBtn, FrameIndexAndTimer) {
  Button b;
  b.button.SetFramesCount(3);
  std::vector<std::uint32_t> shown;
  for (int i = 0; i < 5; ++i) {
    shown.push_back(b.button.FrameIndex());
    b.button.OnTimer();
  }
  EXPECT_EQ(shown, (std::vector<std::uint32_t>{0, 1, 2, 0, 1}));
  b.button.SetFramesCount(0);
  EXPECT_EQ(b.button.FramesCount(), 1u);
  EXPECT_EQ(b.button.FrameIndex(), 0u);
  b.button.SetInterval(0);
  EXPECT_FALSE(b.button.TimerActive());
  b.button.SetInterval(30);
  EXPECT_TRUE(b.button.TimerActive());
}

// Pixel for pixel, colour under transparent pixels included (colour-space tags aside).
bool SamePixels(const QImage& a, const QImage& b) {
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32);
  if (x.size() != y.size()) {
    return false;
  }
  for (int row = 0; row < x.height(); ++row) {
    if (std::memcmp(x.constScanLine(row), y.constScanLine(row),
                    static_cast<std::size_t>(x.width()) * 4) != 0) {
      return false;
    }
  }
  return true;
}

// Frames with the transparency of frame 0 and colours that change from frame to frame.
std::vector<QImage> Frames(int width, int height, int count) {
  std::vector<QImage> frames;
  for (int i = 0; i < count; ++i) {
    QImage frame(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const int alpha = (x + y) % 3 == 0 ? 0 : 255;
        frame.setPixel(
            x, y, qRgba((x * 7 + i * 40) % 256, (y * 5 + i * 90) % 256, (x * y + i) % 256, alpha));
      }
    }
    frames.push_back(frame);
  }
  return frames;
}

TEST(ImgBtn, StripsFromSkinwrightAreCutBackIntoTheirFrames) {
  const auto frames = Frames(30, 40, 3);
  testing_support::TempDir dir;
  // --force: these frames are not the start button's 60 of 201x40.
  std::vector<std::string> args = {SKINWRIGHT_EXE, "strip", "--force",
                                   (dir / "strip.png").string()};
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const auto file = dir / ("frame" + std::to_string(i) + ".png");
    ASSERT_TRUE(frames[i].save(QString::fromStdString(file.string()), "PNG"));
    args.push_back(file.string());
  }
  const auto made = testing_support::RunProcess(args);
  ASSERT_EQ(made.exitCode, 0) << made.err;
  QImage strip;
  ASSERT_TRUE(strip.load(QString::fromStdString((dir / "strip.png").string()), "PNG"));
  TImgBtn button;
  button.SetFramesCount(3);
  button.Show(Solid(30, 40, 0xFF000000));
  button.SetAutoSize(true);
  button.SetUpPict(Picture::FromPng(strip));
  const auto& cut = button.Frames(TImgBtn::Up);
  ASSERT_EQ(cut.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(SamePixels(cut[i].image, frames[i])) << i;
  }
  // A picture of the control's own size is shown whole, whatever the frames count.
  button.SetOverPict(Solid(30, 40, 0xFF00FF00));
  EXPECT_TRUE(button.Frames(TImgBtn::Over).empty());
  // Pictures in other formats (grey, palette) are cut without leaving their rows.
  QImage grey(30, 120, QImage::Format_Grayscale8);
  grey.fill(100);
  button.SetDownPict(Picture::FromPng(grey));
  EXPECT_EQ(button.Frames(TImgBtn::Down).size(), 3u);
  // A picture that is not a PNG is never cut.
  button.SetDisPict(Picture{strip, false});
  EXPECT_TRUE(button.Frames(TImgBtn::Disabled).empty());
}

TEST(ImgBtn, SizeMismatchIsReported) {
  testing_support::RecordingDialogs dialogs;
  TImgBtn button;
  button.dialogs = &dialogs;
  button.setObjectName("FullCheckBtn");
  button.SetAutoSize(true);
  button.Show(Solid(63, 74, 0xFF000000));
  button.SetUpPict(Solid(63, 148, 0xFF00FF00));
  EXPECT_TRUE(button.Frames(TImgBtn::Up).empty());
  const auto boxes = dialogs.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Wymiarowości się nie zgadzają w \"FullCheckBtn\".");
  EXPECT_EQ(boxes[0].caption, u"63x148; 63x74");
}

TEST(ImgBtn, AssigningIntoAPictureCutsOnlyOnRequest) {
  testing_support::RecordingDialogs dialogs;
  TImgBtn button;
  button.dialogs = &dialogs;
  button.SetAutoSize(true);
  button.Show(Solid(10, 10, 0xFF000000));
  button.SetFramesCount(2);
  button.UpPict() = Solid(10, 20, 0xFF0000FF);  // a two-frame strip, not cut yet
  EXPECT_TRUE(button.Frames(TImgBtn::Up).empty());
  button.OnTimer();  // the first tick cuts
  EXPECT_EQ(button.Frames(TImgBtn::Up).size(), 2u);
  button.UpPict() = Solid(10, 30, 0xFF0000FF);
  button.OnTimer();
  EXPECT_EQ(button.Frames(TImgBtn::Up).size(), 2u);  // the old frames stay in use
  button.SetFramesCount(3);
  button.OnTimer();
  EXPECT_EQ(button.Frames(TImgBtn::Up).size(), 3u);
  EXPECT_TRUE(dialogs.Boxes().empty());
}

// The start button as the form sets it up: sized by its disabled picture, an animated strip for
// the others. A run that ends before the first tick enables it: the strip must not stretch it.
TEST(ImgBtn, EnabledBeforeTheFirstTickShowsAFrameAtItsOwnSize) {
  testing_support::RecordingDialogs dialogs;
  TImgBtn button;
  button.dialogs = &dialogs;
  button.setObjectName("StartBtn");
  button.SetAutoSize(true);
  button.UpPict() = Solid(20, 60, 0xFF0000FF);  // three frames of 20x20
  button.OverPict() = Solid(20, 60, 0xFF00FF00);
  button.DownPict() = Solid(20, 60, 0xFFFF0000);
  button.DisPict() = Solid(20, 20, 0xFF808080);
  button.SetEnabled(false);
  button.SetFramesCount(3);
  button.SetEnabled(true);
  EXPECT_EQ(button.size(), QSize(20, 20));
  EXPECT_EQ(button.Shown().image.size(), QSize(20, 20));
  button.OnTimer();
  EXPECT_EQ(button.size(), QSize(20, 20));
  EXPECT_EQ(button.Frames(TImgBtn::Up).size(), 3u);
  EXPECT_TRUE(dialogs.Boxes().empty());
}

}  // namespace
}  // namespace components
