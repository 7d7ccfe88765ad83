#include "window/TLabel.h"

namespace window {

TLabel::TLabel(QWidget* parent) : QLabel(parent) {
  // 11-pixel text in light grey, drawn straight onto the skin.
  QFont font = this->font();
  font.setPixelSize(11);
  setFont(font);
  QPalette palette = this->palette();
  palette.setColor(QPalette::WindowText, QColor(0xD4, 0xD4, 0xD4));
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

}  // namespace window
