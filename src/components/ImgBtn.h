#pragma once
// The skin's push button: shows its Up, Over, Down or Disabled picture according to the pointer
// and its enabled state, and animates each as a cycle of frames cut from a vertical strip.

#include <QColor>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "components/Picture.h"
#include "engine/formats/Dialogs.h"

namespace components {

class TImgBtn : public QWidget {
 public:
  enum State : std::int32_t { Disabled = 0, Down = 1, Over = 2, Up = 3 };

  explicit TImgBtn(QWidget* parent = nullptr);
  ~TImgBtn() override;

  bool AutoSize() const { return autoSize; }
  void SetAutoSize(bool value);
  bool Enabled() const { return enabled; }
  void SetEnabled(bool value);
  std::uint32_t FramesCount() const { return framesCount; }
  void SetFramesCount(std::uint32_t value);
  std::uint32_t Interval() const { return interval; }
  void SetInterval(std::uint32_t value);

  // The button's own picture objects: assigning into them changes what is shown or cut later,
  // but cuts nothing by itself.
  Picture& OverPict() { return overPicture; }
  Picture& DownPict() { return downPicture; }
  Picture& UpPict() { return upPicture; }
  Picture& DisPict() { return disabledPicture; }
  // Copy the picture in and cut its frames at once.
  void SetOverPict(const Picture& p);
  void SetDownPict(const Picture& p);
  void SetUpPict(const Picture& p);
  void SetDisPict(const Picture& p);

  // The picture shown now (with AutoSize the control takes its size). With the colour key on,
  // it shows the picture with opaque white made see-through.
  const Picture& Shown() const { return shown; }
  void Show(const Picture& picture);
  void SetColourKey(bool on) { colourKey_ = on; }

  State CurrentState() const { return state; }
  std::uint32_t FrameIndex() const { return frameIndex; }
  const std::vector<Picture>& Frames(State which) const;
  bool Pressed() const { return pressed; }
  bool TimerActive() const { return timer.isActive(); }

  // Called on a click (left button pressed and released over the control, or Enter or Space
  // pressed and released while it has the keyboard focus), before the button's own release
  // handling.
  std::function<void()> onClick;
  // Where the button's box goes (a strip whose size does not fit); none: stderr.
  engine::Dialogs* dialogs = nullptr;
  // A click as the pointer or the keys make it, for assistive tools: nothing when disabled.
  void Click();

  // The button takes the keyboard focus with Tab. Its focus mark, a ring along the edge of its
  // picture, shows only once the keyboard has moved the focus in its window, so that a player
  // who uses the pointer never sees it.
  void SetFocusMarkColour(QColor colour) { focusMarkColour_ = colour; }
  bool FocusMarkShown() const;

  // One animation step, as the timer runs it.
  void OnTimer();
  // Cuts every state's frames again, at the button's size, from pictures assigned directly into
  // the picture objects, and shows the current state's: a language change renews an animated
  // button's frames at once instead of animating the old ones.
  void RenewFrames();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void OnMouseEnter();
  void OnMouseLeave();
  void ShowState(State which);
  void preprocess(const Picture& p, std::vector<Picture>& f);
  void CutFrames();  // every state's picture, at the button's size

  Picture overPicture;
  Picture downPicture;
  Picture upPicture;
  Picture disabledPicture;
  bool pressed = false;
  bool enabled = true;
  bool framesCut = false;
  QTimer timer;
  std::uint32_t framesCount = 1;
  std::uint32_t frameIndex = 0;
  std::uint32_t interval = 1000;
  std::vector<Picture> overFrames;
  std::vector<Picture> downFrames;
  std::vector<Picture> upFrames;
  std::vector<Picture> disabledFrames;
  State state = Up;

  Picture shown;
  qint64 shownSource_ = 0;  // cache key of the picture `shown` was made from
  QImage drawn_;            // `shown` premultiplied, as painting wants it
  bool autoSize = false;
  bool colourKey_ = false;
  int keyHeld_ = 0;  // Enter or Space, held down while the button has the focus
  QColor focusMarkColour_{0xD4, 0xD4, 0xD4};
  QImage focusMark_;          // the ring for the picture shown, made when first painted
  qint64 focusMarkFor_ = -1;  // cache key of the picture the ring was made for
};

// Cuts a strip of `count` frames of `width` × `height` (frame 0 whole, every later slice XORed
// onto the frame before in its colour bytes; all frames keep frame 0's alpha).
std::vector<QImage> CutStrip(const QImage& strip, int width, int height, std::uint32_t count);

}  // namespace components
