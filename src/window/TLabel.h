#pragma once
// The window's text labels: caption, visibility, Tag, font. A
// caption longer than the label is shortened with an ellipsis where it is painted; the caption
// itself, which assistive tools read, stays whole.

#include <QColor>
#include <QLabel>

namespace window {

// The colour of the form's texts, which the buttons' focus mark takes too.
inline constexpr QColor kFormTextColour{0xD4, 0xD4, 0xD4};

class TLabel final : public QLabel {
 public:
  explicit TLabel(QWidget* parent);

  std::u16string Caption() const { return text().toStdU16String(); }
  void SetCaption(const std::u16string& caption);
  bool Visible() const { return isVisible() || !isHidden(); }
  void SetVisible(bool visible) { setVisible(visible); }
  // Which status message the label shows (the status label's Tag rule); 0 for none.
  std::int32_t Tag() const { return tag_; }
  void SetTag(std::int32_t tag) { tag_ = tag; }
  void SetFontName(const std::u16string& face);

  // The text as painted: the caption, or the caption shortened to the label's width.
  QString ShownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::int32_t tag_ = 1;
};

}  // namespace window
