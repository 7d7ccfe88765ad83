#include "components/ImgBtn.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "components/AccessibleControls.h"
#include "components/ColourKey.h"
#include "components/FocusMark.h"
#include "engine/formats/Dialogs.h"
#include "engine/formats/Text.h"

namespace components {

std::vector<QImage> CutStrip(const QImage& strip, int width, int height, std::uint32_t count) {
  // Any PNG (palette, grey, 16-bit) is cut in 8-bit colour, so rows are always whole.
  const QImage source = strip.convertToFormat(QImage::Format_ARGB32);
  std::vector<QImage> frames;
  QImage frame = source.copy(0, 0, width, height);
  frames.push_back(frame);
  for (std::uint32_t i = 1; i < count; ++i) {
    for (int y = 0; y < height; ++y) {
      auto* row = reinterpret_cast<QRgb*>(frame.scanLine(y));
      const auto* slice =
          reinterpret_cast<const QRgb*>(source.constScanLine(static_cast<int>(i) * height + y));
      for (int x = 0; x < width; ++x) {
        row[x] ^= slice[x] & 0x00FFFFFFu;  // colour bytes only; alpha stays frame 0's
      }
    }
    frames.push_back(frame.copy());
  }
  return frames;
}

TImgBtn::TImgBtn(QWidget* parent) : QWidget(parent) {
  InstallAccessibleControls();
  setAttribute(Qt::WA_Hover);
  // Tab reaches the button; a click does not take the focus, so that no mark appears under the
  // pointer.
  setFocusPolicy(Qt::TabFocus);
  timer.setInterval(static_cast<int>(interval));
  QObject::connect(&timer, &QTimer::timeout, this, [this] { OnTimer(); });
  timer.start();
}

TImgBtn::~TImgBtn() {
  timer.stop();
}

void TImgBtn::SetAutoSize(bool value) {
  autoSize = value;
  if (autoSize && !shown.Empty()) {
    resize(shown.Width(), shown.Height());
  }
}

void TImgBtn::Show(const Picture& picture) {
  // The timer shows the state's picture at every tick; the same picture again needs no paint.
  if (shown.png == picture.png && shownSource_ == picture.image.cacheKey() && !shown.Empty()) {
    return;
  }
  shownSource_ = picture.image.cacheKey();
  shown = colourKey_ ? Picture{ColourKeyed(picture.image), picture.png} : picture;
  drawn_ = shown.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (autoSize && !shown.Empty()) {
    resize(shown.Width(), shown.Height());
  }
  update();
}

const std::vector<Picture>& TImgBtn::Frames(State which) const {
  switch (which) {
    case Disabled:
      return disabledFrames;
    case Down:
      return downFrames;
    case Over:
      return overFrames;
    case Up:
      break;
  }
  return upFrames;
}

void TImgBtn::ShowState(State which) {
  const std::vector<Picture>& frames = Frames(which);
  if (!frames.empty()) {
    Show(frames[frameIndex < frames.size() ? frameIndex : 0]);
    return;
  }
  switch (which) {
    case Disabled:
      Show(disabledPicture);
      break;
    case Down:
      Show(downPicture);
      break;
    case Over:
      Show(overPicture);
      break;
    case Up:
      Show(upPicture);
      break;
  }
}

void TImgBtn::SetEnabled(bool value) {
  if (value) {
    // Enabled before the first tick cut the frames (a run that ended at once): they are cut now,
    // at the button's size, as that tick would. A strip shown whole would stretch the button to
    // the strip, and the tick would then find the strip the wrong size for it.
    if (!framesCut && framesCount > 1) {
      CutFrames();
    }
    state = Up;
    ShowState(Up);
  } else {
    Show(disabledPicture);
    state = Disabled;
  }
  update();
  QWidget::setEnabled(value);
  enabled = value;
}

void TImgBtn::SetFramesCount(std::uint32_t value) {
  frameIndex = 0;
  if (value != 0) {
    framesCount = value;
    framesCut = false;
  } else {
    framesCount = 1;
  }
}

void TImgBtn::SetInterval(std::uint32_t value) {
  interval = value;
  // An interval of 0 stops the clock, as it would a system timer.
  if (value == 0) {
    timer.stop();
  } else {
    timer.setInterval(static_cast<int>(value));
    timer.start();
  }
}

void TImgBtn::SetOverPict(const Picture& p) {
  overPicture = p;
  preprocess(overPicture, overFrames);
}

void TImgBtn::SetDownPict(const Picture& p) {
  downPicture = p;
  preprocess(downPicture, downFrames);
}

void TImgBtn::SetUpPict(const Picture& p) {
  upPicture = p;
  preprocess(upPicture, upFrames);
}

void TImgBtn::SetDisPict(const Picture& p) {
  disabledPicture = p;
  preprocess(disabledPicture, disabledFrames);
}

void TImgBtn::CutFrames() {
  framesCut = true;
  preprocess(overPicture, overFrames);
  preprocess(downPicture, downFrames);
  preprocess(upPicture, upFrames);
  preprocess(disabledPicture, disabledFrames);
}

void TImgBtn::RenewFrames() {
  CutFrames();
  ShowState(state);
}

void TImgBtn::OnTimer() {
  if (!framesCut) {
    CutFrames();
  }
  ShowState(state);
  frameIndex = (frameIndex + 1) % framesCount;
}

void TImgBtn::preprocess(const Picture& p, std::vector<Picture>& f) {
  f.clear();
  const int w = width();
  const int h = height();
  if (p.Width() == w && p.Height() == h) {
    return;
  }
  if (!p.png || p.Empty()) {
    return;
  }
  const std::int64_t stripHeight = static_cast<std::int64_t>(framesCount) * h;
  if (p.Width() == w && p.Height() == stripHeight) {
    for (QImage& frame : CutStrip(p.image, w, h, framesCount)) {
      f.push_back(Picture{std::move(frame), true});
    }
    return;
  }
  const std::string caption = std::to_string(p.Width()) + "x" + std::to_string(p.Height()) + "; " +
                              std::to_string(w) + "x" + std::to_string(stripHeight);
  engine::StderrDialogs terminal;
  (dialogs != nullptr ? *dialogs : terminal)
      .ShowMessageBox(u"Wymiarowości się nie zgadzają w \"" +
                          engine::Utf8ToUtf16(objectName().toStdString()) + u"\".",
                      engine::Utf8ToUtf16(caption), engine::DialogIcon::None);
}

void TImgBtn::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && enabled) {
    ShowState(Down);
    pressed = true;
    state = Down;
  }
  QWidget::mousePressEvent(event);
}

void TImgBtn::mouseReleaseEvent(QMouseEvent* event) {
  const bool left = event->button() == Qt::LeftButton;
  // The click comes first, while the Down picture is still shown.
  if (left && pressed && rect().contains(event->position().toPoint()) && onClick) {
    onClick();
  }
  if (left && enabled) {
    ShowState(Up);
    state = Up;
  }
  pressed = false;
  QWidget::mouseReleaseEvent(event);
}

void TImgBtn::enterEvent(QEnterEvent* event) {
  OnMouseEnter();
  QWidget::enterEvent(event);
}

void TImgBtn::leaveEvent(QEvent* event) {
  OnMouseLeave();
  QWidget::leaveEvent(event);
}

void TImgBtn::OnMouseEnter() {
  if (enabled && !pressed) {
    ShowState(Over);
    state = Over;
  }
}

void TImgBtn::OnMouseLeave() {
  if (enabled && !pressed) {
    ShowState(Up);
    state = Up;
  }
}

namespace {

bool PressesButton(int key) {
  return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

void TImgBtn::Click() {
  if (enabled && onClick) {
    onClick();
  }
}

void TImgBtn::keyPressEvent(QKeyEvent* event) {
  if (!PressesButton(event->key())) {
    QWidget::keyPressEvent(event);
    return;
  }
  // Held as the left button is: Down until the key comes up, and the click then.
  if (!event->isAutoRepeat() && enabled && keyHeld_ == 0) {
    keyHeld_ = event->key();
    ShowState(Down);
    state = Down;
  }
  event->accept();
}

void TImgBtn::keyReleaseEvent(QKeyEvent* event) {
  if (event->isAutoRepeat() || event->key() != keyHeld_ || keyHeld_ == 0) {
    if (PressesButton(event->key())) {
      event->accept();
    } else {
      QWidget::keyReleaseEvent(event);
    }
    return;
  }
  keyHeld_ = 0;
  Click();
  if (enabled) {
    ShowState(Up);
    state = Up;
  }
  event->accept();
}

void TImgBtn::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
}

void TImgBtn::focusOutEvent(QFocusEvent* event) {
  // A key held while the focus went elsewhere clicks nothing.
  if (keyHeld_ != 0) {
    keyHeld_ = 0;
    if (enabled) {
      ShowState(Up);
      state = Up;
    }
  }
  QWidget::focusOutEvent(event);
  update();
}

bool TImgBtn::FocusMarkShown() const {
  return hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void TImgBtn::paintEvent(QPaintEvent*) {
  if (drawn_.isNull()) {
    return;
  }
  QPainter painter(this);
  painter.drawImage(0, 0, drawn_);
  if (FocusMarkShown()) {
    if (focusMarkFor_ != drawn_.cacheKey()) {
      focusMark_ = FocusMark(drawn_, focusMarkColour_);
      focusMarkFor_ = drawn_.cacheKey();
    }
    painter.drawImage(0, 0, focusMark_);
  }
}

}  // namespace components
