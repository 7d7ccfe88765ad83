/*
 * Draws progress bars from plain one-colour pictures and reads pixels of the bar's buffer to see
 * what was painted. Fixture sets up the pictures and direction; Along and FilledLength then
 * measure from the edge where filling starts, so one table of expected lengths serves all four
 * directions. The last test works on a bare bar to check transparency, drawing order and empty
 * pictures.
 */
#include "components/ALProgressBar.h"

#include <gtest/gtest.h>

namespace components {
namespace {

constexpr QRgb kBackground = 0xFF202020;
constexpr QRgb kBar = 0xFF00C000;
constexpr QRgb kPeak = 0xFFFF0000;

QImage Filled(int width, int height, QRgb colour) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}

// A bar of the launcher's size, or turned upright for the vertical directions.
struct Fixture {
  explicit Fixture(TProgressDirection direction, bool withPeak = false) {
    const bool vertical = direction == pdTopToBottom || direction == pdBottomToTop;
    const int w = vertical ? 23 : 495, h = vertical ? 495 : 23;
    bar.SetBackground(Filled(w, h, kBackground));
    bar.SetBar(Filled(w, h, kBar));
    if (withPeak) {
      bar.SetPeak(Filled(vertical ? 23 : 9, vertical ? 9 : 23, kPeak));
    }
    bar.SetProgressDirection(direction);
  }
  // The colour the buffer holds along the bar's axis at distance d from the filling edge.
  QRgb Along(int d) const {
    // Coordinate 11 is the middle of the 23-pixel side. The axis is 495 long, so for the two
    // reversed directions distance 0 is pixel 494.
    const QImage& b = bar.Buffer();
    switch (bar.Direction()) {
      case pdLeftToRight:
        return b.pixel(d, 11);
      case pdRightToLeft:
        return b.pixel(494 - d, 11);
      case pdTopToBottom:
        return b.pixel(11, d);
      case pdBottomToTop:
        return b.pixel(11, 494 - d);
    }
    return 0;
  }
  // Counts bar-coloured pixels from the filling edge and stops at the first other colour, so a
  // peak ends the count too. The 495 bound keeps Along inside the picture.
  int FilledLength() const {
    int n = 0;
    while (n < 495 && Along(n) == kBar) {
      ++n;
    }
    return n;
  }
  TALProgressBar bar;
};

const TProgressDirection kDirections[] = {pdLeftToRight, pdRightToLeft, pdBottomToTop,
                                          pdTopToBottom};

TEST(ProgressBar, FilledLengthInEveryDirection) {
  const struct {
    const char* what;
    std::int64_t min, max, position;
    // Pixels expected on the 495-pixel axis, rounded down: 495 * 50 / 100 = 247.5 gives 247, and a
    // quarter of the 64-bit range, 123.75, gives 123.
    int filled;
  } cases[] = {
      {"P = Lo", 0, 100, 0, 0},
      {"P = Hi", 0, 100, 100, 495},
      {"P > Hi", 0, 100, 250, 495},
      {"Hi = Lo", 50, 50, 70, 0},
      {"Hi < Lo", 80, 20, 90, 0},
      {"half of 495, truncated", 0, 100, 50, 247},
      {"64-bit range", 0, 4000000000000LL, 1000000000000LL, 123},
  };
  for (TProgressDirection direction : kDirections) {
    for (const auto& c : cases) {
      Fixture f(direction);
      f.bar.SetMin(c.min);
      f.bar.SetMax(c.max);
      f.bar.SetPosition(c.position);
      EXPECT_EQ(f.FilledLength(), c.filled) << c.what << ", direction " << direction;
      // A full bar has no pixel at distance 495 to look at.
      if (c.filled < 495) {
        EXPECT_EQ(f.Along(c.filled), kBackground) << c.what;
      }
    }
  }
}

TEST(ProgressBar, PeakSitsOnTheMovingEdgeOnlyWhilePartlyFilled) {
  for (TProgressDirection direction : kDirections) {
    SCOPED_TRACE(direction);
    Fixture f(direction, true);
    f.bar.SetPeakX(direction == pdLeftToRight ? -1 : 0);
    // With the maximum equal to the axis length, one step of position is one pixel.
    f.bar.SetMax(495);
    f.bar.SetPosition(100);  // m = 100
    if (direction == pdLeftToRight) {
      // Width 9 at m = 100 with offset -1: drawn into 95 .. 103, eight pixels wide.
      EXPECT_EQ(f.Along(94), kBar);
      for (int x = 95; x < 103; ++x) {
        EXPECT_EQ(f.Along(x), kPeak) << x;
      }
      EXPECT_EQ(f.Along(103), kBackground);
    } else {
      // With offset 0 the peak spans distances 96 to 103, one further along than the left-to-right
      // case with its offset of -1.
      EXPECT_EQ(f.Along(95), kBar);
      EXPECT_EQ(f.Along(96), kPeak);
      EXPECT_EQ(f.Along(103), kPeak);
      EXPECT_EQ(f.Along(104), kBackground);
    }
    // 495 is exactly full and 600 is past the maximum; a single peak pixel in either would make
    // the count fall short.
    for (std::int64_t full : {495, 600}) {
      Fixture g(direction, true);
      g.bar.SetMax(495);
      g.bar.SetPosition(full);
      EXPECT_EQ(g.FilledLength(), 495) << "no peak on a full bar";
    }
  }
}

TEST(ProgressBar, PicturesAndDecoration) {
  TALProgressBar bar;
  QImage background = Filled(40, 10, 0x00123456);  // fully transparent, colour kept
  bar.SetBackground(background);
  EXPECT_EQ(bar.size(), QSize(40, 10));
  EXPECT_EQ(bar.Buffer().pixel(5, 5), 0xFF123456u);
  QImage decoration = Filled(4, 4, 0x00000000);
  // With the offsets 10 and 3 set below, this pixel lands at (11, 4), while the transparent corner
  // (0, 0) lands at (10, 3) and must let the background show.
  decoration.setPixel(1, 1, 0xFFFFFFFF);
  bar.SetDecoration(decoration);
  bar.SetDecorX(10);
  bar.SetDecorY(3);
  EXPECT_EQ(bar.Buffer().pixel(11, 4), 0xFFFFFFFFu);  // drawn last, with its alpha
  EXPECT_EQ(bar.Buffer().pixel(10, 3), 0xFF123456u);
  bar.SetPeak(QImage());  // empty pictures are skipped
  bar.SetPosition(50);
  EXPECT_EQ(bar.Buffer().pixel(11, 4), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace components
