/*
 * Keeps the finished bar in an off-screen buffer and copies it to the widget when Qt asks for a
 * paint. A setter here stores its value and calls Paint, which compares a What() snapshot with the
 * last one drawn and skips the work when nothing visible changed. Render lays down background,
 * filled slice, peak and decoration in that order, and paintEvent copies the result, through the
 * colour key when that is on. What and Render each work out the filled length, so the two formulas
 * must stay in step.
 */
#include "components/ALProgressBar.h"

#include <QAccessible>
#include <QPainter>
#include <algorithm>

#include "components/AccessibleControls.h"
#include "components/ColourKey.h"

namespace components {

QImage WithoutAlpha(const QImage& image) {
  if (image.isNull()) {
    return image;
  }
  // One 32-bit QRgb per pixel makes the row cast below valid whatever format came in.
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  const int width = out.width();
  const int height = out.height();
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < width; ++x) {
      // Only the alpha byte changes: 0x40123456 becomes 0xFF123456.
      row[x] |= 0xFF000000u;
    }
  }
  return out.convertToFormat(QImage::Format_RGB32);
}

TALProgressBar::TALProgressBar(QWidget* parent) : QWidget(parent) {
  InstallAccessibleControls();
  resize(200, 20);
  // Qt erases nothing before paintEvent, which therefore has to cover the whole widget.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TALProgressBar::SetProgressDirection(TProgressDirection value) {
  direction = value;
  Paint();
}

void TALProgressBar::SetBackground(const QImage& image) {
  background = WithoutAlpha(image);
  // The resize comes before Paint so that Render builds the buffer at the new size.
  resize(background.width(), background.height());
  Paint();
}

void TALProgressBar::SetBar(const QImage& image) {
  bar = WithoutAlpha(image);
  Paint();
}

// Pictures drawn with their alpha are kept premultiplied: that is what drawing wants, so they
// are converted once rather than at every paint.
static QImage ForBlending(const QImage& image) {
  return image.isNull() || !image.hasAlphaChannel()
             ? image
             : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void TALProgressBar::SetDecoration(const QImage& image) {
  decoration = ForBlending(image);
  Paint();
}

void TALProgressBar::SetPeak(const QImage& image) {
  peak = ForBlending(image);
  Paint();
}

void TALProgressBar::SetDecorX(std::int32_t value) {
  decorationOffsetX = value;
  Paint();
}

void TALProgressBar::SetDecorY(std::int32_t value) {
  decorationOffsetY = value;
  Paint();
}

void TALProgressBar::SetPeakX(std::int32_t value) {
  peakOffsetX = value;
  Paint();
}

void TALProgressBar::SetPeakY(std::int32_t value) {
  peakOffsetY = value;
  Paint();
}

void TALProgressBar::SetMin(std::int64_t value) {
  minimum = value;
  Paint();
}

void TALProgressBar::SetMax(std::int64_t value) {
  maximum = value;
  Paint();
  TellAssistiveTools();
}

void TALProgressBar::SetPosition(std::int64_t value) {
  position = value;
  Paint();
  TellAssistiveTools();
}

int TALProgressBar::ShownPercent() const {
  // An empty or reversed range counts as nothing filled, which also keeps the divisor below
  // positive.
  if (position <= minimum || maximum <= minimum) {
    return 0;
  }
  if (position >= maximum) {
    return 100;
  }
  // Truncated, as the filled length is: a bar short of its end never says 100. In floating
  // point, since a hundred times a large 64-bit position would overflow.
  const double part =
      static_cast<double>(position - minimum) / static_cast<double>(maximum - minimum);
  // Position 999 of 0 to 1000 gives 99.9 and so 99. In a huge range both differences can round to
  // the same double and give 100, which the cap holds back until the maximum is reached.
  return std::min(99, static_cast<int>(part * 100));
}

void TALProgressBar::TellAssistiveTools() {
  // A download moves the bar thousands of times: a screen reader hears each new percent once.
  const int percent = ShownPercent();
  // toldPercent_ starts at -1, which no percent equals, and is not updated while no tool is
  // active, so one that starts midway can still be told at the next call.
  if (percent == toldPercent_ || !QAccessible::isActive()) {
    return;
  }
  toldPercent_ = percent;
  QAccessibleValueChangeEvent event(this, QVariant::fromValue(position));
  QAccessible::updateAccessibility(&event);
}

void TALProgressBar::LoadStoredPictures(const QImage& backgroundImage, const QImage& barImage,
                                        const QImage& peakImage, const QImage& decorationImage) {
  // The bar alone stays unconverted, because Render copies it without blending. The new cache keys
  // make the next Paint redraw; until then a paintEvent renders them only if the buffer's size is
  // off.
  background = ForBlending(backgroundImage);
  bar = barImage;
  peak = ForBlending(peakImage);
  decoration = ForBlending(decorationImage);
}

// The finished picture with the colour key; converted for blending only when it has see-through
// pixels at all.
static QImage ScreenPicture(const QImage& buffer) {
  const QImage keyed = ColourKeyed(buffer);
  return keyed.hasAlphaChannel() ? keyed.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                 : keyed;
}

TALProgressBar::Drawn TALProgressBar::What() const {
  Drawn what;
  what.size = size();
  // A cache key changes when the image's data does, so comparing keys stands in for comparing
  // pixels.
  what.background = background.cacheKey();
  what.bar = bar.cacheKey();
  what.peak = peak.cacheKey();
  what.decoration = decoration.cacheKey();
  what.decorationX = decorationOffsetX;
  what.decorationY = decorationOffsetY;
  what.direction = direction;
  // Outside this branch filled stays -1. A 0 means the position is above the minimum but short of
  // one pixel, where the peak can already show.
  if (position > minimum && maximum > minimum) {
    const bool horizontal = direction == pdLeftToRight || direction == pdRightToLeft;
    const std::int64_t extent = horizontal ? width() : height();
    // For 0 to 1000000 over 200 pixels, positions 5000 to 9999 all give 1, so moving between them
    // draws nothing new. A position past the maximum is held at the full extent.
    what.filled =
        static_cast<int>(std::min((position - minimum) * extent / (maximum - minimum), extent));
    what.peakShown = !peak.isNull() && position < maximum;
    what.peakX = peakOffsetX;
    what.peakY = peakOffsetY;
  }
  return what;
}

void TALProgressBar::Paint() {
  // The finished picture reaches the screen with the next paint of the window, and only when
  // there is a new one to show.
  if (What() == drawn_ && buffer.size() == size()) {
    return;
  }
  Render();
  // paintEvent rebuilds screen_ only when its size differs, so without this step a changed picture
  // of the same size would not reach the screen.
  if (colourKey_) {
    screen_ = ScreenPicture(buffer);
  }
  update();
}

void TALProgressBar::Render() {
  // Recorded here rather than in Paint, so that a Render started by paintEvent also lets the next
  // Paint skip an equal picture.
  drawn_ = What();
  const int w = width();
  const int h = height();
  if (buffer.size() != QSize(w, h)) {
    buffer = QImage(w, h, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and the background may be missing or smaller than the
    // control.
    buffer.fill(Qt::black);
  }
  {
    QPainter painter(&buffer);
    if (!background.isNull()) {
      painter.drawImage(QRect(0, 0, background.width(), background.height()), background);
    }
    const std::int64_t p = position, lo = minimum, hi = maximum;
    if (p > lo && hi > lo) {
      const bool horizontal = direction == pdLeftToRight || direction == pdRightToLeft;
      const std::int64_t extent = horizontal ? w : h;
      std::int64_t m = (p - lo) * extent / (hi - lo);
      if (m > extent) {
        m = extent;
      }
      const int n = static_cast<int>(m);
      // A QRect made from two points includes both corners, hence the -1. With n = 50 in a width
      // of 200, left to right covers columns 0 to 49 and right to left 150 to 199; n = 0 gives an
      // empty slice.
      QRect slice;
      switch (direction) {
        case pdLeftToRight:
          slice = QRect(QPoint(0, 0), QPoint(n - 1, h - 1));
          break;
        case pdRightToLeft:
          slice = QRect(QPoint(w - n, 0), QPoint(w - 1, h - 1));
          break;
        case pdTopToBottom:
          slice = QRect(QPoint(0, 0), QPoint(w - 1, n - 1));
          break;
        case pdBottomToTop:
          slice = QRect(QPoint(0, h - n), QPoint(w - 1, h - 1));
          break;
      }
      // The bar is used at its own coordinates, unscaled, and copied without blending.
      slice = slice.intersected(bar.rect());
      if (!slice.isEmpty()) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(slice.topLeft(), bar, slice);
        // The peak and the decoration carry alpha and need blending again.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
      }
      if (!peak.isNull() && p < hi) {
        const int pw = peak.width(), ph = peak.height();
        const int ox = peakOffsetX, oy = peakOffsetY;
        int left = 0, top = 0, right = 0, bottom = 0;
        switch (direction) {
          case pdLeftToRight:
          case pdRightToLeft: {
            // The peak is centred on the moving edge, then shifted by its offsets: edge 50 and a
            // peak 10 wide give left 45 and right 55. Across the movement it is centred on the
            // control.
            const int edge = direction == pdLeftToRight ? n : w - n;
            left = edge - pw / 2 + ox;
            right = edge + pw / 2 + ox;
            top = (h - ph) / 2 + oy;
            bottom = (ph + h) / 2 + oy;
            break;
          }
          case pdTopToBottom:
          case pdBottomToTop: {
            const int edge = direction == pdTopToBottom ? n : h - n;
            left = (w - pw) / 2 + ox;
            right = (pw + w) / 2 + ox;
            top = edge - ph / 2 + oy;
            bottom = edge + ph / 2 + oy;
            break;
          }
        }
        // Here right and bottom are exclusive, unlike in the slice above, so the plain difference
        // is the size.
        painter.drawImage(QRect(left, top, right - left, bottom - top), peak);
      }
    }
    // Outside the filled branch, so the decoration shows on an empty bar too, and last, so it lies
    // over the peak.
    if (!decoration.isNull()) {
      painter.drawImage(
          QRect(decorationOffsetX, decorationOffsetY, decoration.width(), decoration.height()),
          decoration);
    }
  }
}

void TALProgressBar::paintEvent(QPaintEvent*) {
  // The widget can be resized without a setter being called. Render is used instead of Paint,
  // whose update() would ask for another paint from within this one; the emptied screen_ is
  // rebuilt below.
  if (buffer.size() != size()) {
    Render();
    screen_ = QImage();
  }
  QPainter painter(this);
  if (colourKey_) {
    if (screen_.size() != buffer.size()) {
      screen_ = ScreenPicture(buffer);
    }
    // Source mode writes the see-through pixels as they are; blending would leave whatever lay
    // beneath them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, screen_);
  } else {
    painter.drawImage(0, 0, buffer);
  }
}

}  // namespace components
