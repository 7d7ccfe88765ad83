// The foreground's colour key: opaque white is see-through, in pictures, in animation frames
// (after they are cut from their strip) and in a progress bar's finished picture.

#include "components/ColourKey.h"

#include <gtest/gtest.h>

#include "components/ALProgressBar.h"
#include "components/ImgBtn.h"

namespace components {
namespace {

TEST(ColourKey, OnlyOpaqueWhiteGoes) {
  const struct {
    QRgb in;
    QRgb out;
  } cases[] = {
      {qRgba(255, 255, 255, 255), 0},
      {qRgba(255, 255, 255, 25), qRgba(255, 255, 255, 25)},  // a faint gloss stays
      {qRgba(255, 255, 254, 255), qRgba(255, 255, 254, 255)},
      {qRgba(0, 0, 0, 0), qRgba(0, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    QImage picture(1, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, c.in);
    EXPECT_EQ(ColourKeyed(picture).pixel(0, 0), c.out) << std::hex << c.in;
  }
  QImage opaque(2, 1, QImage::Format_RGB32);
  opaque.fill(qRgb(10, 20, 30));
  EXPECT_FALSE(ColourKeyed(opaque).hasAlphaChannel());  // nothing to key: no alpha appears
}

TEST(ColourKey, FramesAreKeyedAfterTheyAreCut) {
  // Frame 0 is white at (0,0); frame 1 is red there. The strip's slice 1 is their XOR.
  QImage strip(2, 2, QImage::Format_ARGB32);
  strip.setPixel(0, 0, qRgba(255, 255, 255, 255));
  strip.setPixel(1, 0, qRgba(0, 0, 255, 255));
  strip.setPixel(0, 1, qRgba(255 ^ 255, 255 ^ 0, 255 ^ 0, 255));
  strip.setPixel(1, 1, qRgba(0, 0, 0, 255));
  TImgBtn button;
  button.SetColourKey(true);
  button.SetAutoSize(true);
  button.Show(Picture::FromPng(QImage(2, 1, QImage::Format_ARGB32)));
  button.SetFramesCount(2);
  button.SetUpPict(Picture::FromPng(strip));
  button.OnTimer();  // frame 0
  EXPECT_EQ(qAlpha(button.Shown().image.pixel(0, 0)), 0);
  button.OnTimer();  // frame 1
  EXPECT_EQ(button.Shown().image.pixel(0, 0), qRgba(255, 0, 0, 255));
}

TEST(ColourKey, ProgressBarWhiteReachesTheScreenSeeThrough) {
  TALProgressBar bar;
  QImage background(4, 2, QImage::Format_ARGB32);
  background.fill(qRgba(255, 255, 255, 255));
  background.setPixel(3, 1, qRgba(9, 9, 9, 255));
  bar.SetBackground(background);
  bar.SetColourKey(true);
  QImage screen(4, 2, QImage::Format_ARGB32);
  screen.fill(qRgba(50, 60, 70, 255));
  bar.render(&screen);
  EXPECT_EQ(qAlpha(screen.pixel(0, 0)), 0);  // see-through, not black
  EXPECT_EQ(screen.pixel(3, 1), qRgba(9, 9, 9, 255));
}

}  // namespace
}  // namespace components
