#pragma once
// A progress bar drawn from four skin pictures: a background, a full-length bar of which the
// filled part is shown, a peak on the moving edge and a decoration over everything. Every
// setter repaints at once.

#include <QImage>
#include <QWidget>
#include <cstdint>

namespace components {

enum TProgressDirection { pdLeftToRight, pdRightToLeft, pdBottomToTop, pdTopToBottom };

class TALProgressBar : public QWidget {
 public:
  explicit TALProgressBar(QWidget* parent = nullptr);

  TProgressDirection Direction() const { return direction; }
  const QImage& Background() const { return background; }
  const QImage& Bar() const { return bar; }
  const QImage& Decoration() const { return decoration; }
  const QImage& Peak() const { return peak; }
  std::int32_t DecorationOffsetX() const { return decorationOffsetX; }
  std::int32_t DecorationOffsetY() const { return decorationOffsetY; }
  std::int32_t PeakOffsetX() const { return peakOffsetX; }
  std::int32_t PeakOffsetY() const { return peakOffsetY; }
  std::int64_t Min() const { return minimum; }
  std::int64_t Max() const { return maximum; }
  std::int64_t Position() const { return position; }

  void SetProgressDirection(TProgressDirection value);
  // The background and the bar lose their alpha channel; the colour channels stay as stored.
  // The control takes the background's size.
  void SetBackground(const QImage& image);
  void SetBar(const QImage& image);
  void SetDecoration(const QImage& image);
  void SetPeak(const QImage& image);
  void SetDecorX(std::int32_t value);
  void SetDecorY(std::int32_t value);
  void SetPeakX(std::int32_t value);
  void SetPeakY(std::int32_t value);
  void SetMin(std::int64_t value);
  void SetMax(std::int64_t value);
  void SetPosition(std::int64_t value);

  // Pictures as stored by the form: read in as they are, alpha kept, without repainting.
  void LoadStoredPictures(const QImage& background, const QImage& bar, const QImage& peak,
                          const QImage& decoration);

  // Draws the whole control into the off-screen buffer, then has it copied onto the screen.
  void Paint();
  // The filled part in whole percent, 0 to 100, as the drawing rules show it (for assistive
  // tools, which are told when it changes).
  int ShownPercent() const;
  // The last painted picture, for tests and for the window's shape.
  const QImage& Buffer() const { return buffer; }
  // Opaque white of the finished picture reaches the screen see-through.
  void SetColourKey(bool on) { colourKey_ = on; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Everything the picture depends on; a paint that would draw the same picture again is
  // skipped (a download sets the position thousands of times, mostly within one pixel).
  struct Drawn {
    QSize size;
    qint64 background = 0, bar = 0, peak = 0, decoration = 0;  // the pictures' cache keys
    int filled = -1;                                           // -1: no filled part
    bool peakShown = false;
    int peakX = 0, peakY = 0, decorationX = 0, decorationY = 0;
    TProgressDirection direction = pdLeftToRight;
    bool operator==(const Drawn&) const = default;
  };
  Drawn What() const;
  void Render();  // into the buffer only
  void TellAssistiveTools();

  int toldPercent_ = -1;
  Drawn drawn_;
  bool colourKey_ = false;
  QImage screen_;  // the buffer as the screen gets it, with the colour key

  QImage bar;
  QImage background;
  QImage peak;
  QImage decoration;
  QImage buffer;
  std::int32_t peakOffsetX = 0;
  std::int32_t peakOffsetY = 0;
  std::int32_t decorationOffsetX = 0;
  std::int32_t decorationOffsetY = 0;
  std::int64_t position = 0;
  std::int64_t minimum = 0;
  std::int64_t maximum = 100;
  TProgressDirection direction = pdLeftToRight;
};

// The picture with every pixel made opaque; colour channels unchanged.
QImage WithoutAlpha(const QImage& image);

}  // namespace components
