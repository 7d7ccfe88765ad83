#include "components/ImgBtn.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <cstring>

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
