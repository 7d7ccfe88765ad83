#include "window/TLabel.h"

#include <QPainter>
#include <QStyle>

namespace window {

TLabel::TLabel(QWidget* parent) : QLabel(parent) {
  // 11-pixel text in light grey, drawn straight onto the skin.
  QFont font = this->font();
  font.setPixelSize(11);
  setFont(font);
  QPalette palette = this->palette();
  palette.setColor(QPalette::WindowText, kFormTextColour);
  setPalette(palette);
  setAttribute(Qt::WA_TranslucentBackground);
  setAutoFillBackground(false);
  setTextFormat(Qt::PlainText);
  setProperty("Tag", 1);
}

void TLabel::SetCaption(const std::u16string& caption) {
  const QString text = QString::fromStdU16String(caption);
  if (text != this->text()) {  // the run repeats captions with every piece it receives
    setText(text);
  }
}

void TLabel::SetFontName(const std::u16string& face) {
  QFont font = this->font();
  font.setFamily(QString::fromStdU16String(face));
  setFont(font);
}

QString TLabel::ShownText() const {
  // Cut in the middle, so that a long path keeps both the message before it and the file's name.
  return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

void TLabel::paintEvent(QPaintEvent*) {
  // As the label paints a plain text, with the shown text in place of the caption.
  QPainter painter(this);
  const int flags = static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment()));
  style()->drawItemText(&painter, contentsRect(), flags, palette(), isEnabled(), ShownText(),
                        foregroundRole());
}

}  // namespace window
