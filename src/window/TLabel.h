#pragma once
// The window's text labels, as the update run sees them: caption, visibility, Tag, font.

#include <QLabel>

#include "engine/formats/Controls.h"

namespace window {

class TLabel final : public QLabel, public engine::Label {
 public:
  explicit TLabel(QWidget* parent);

  std::u16string Caption() const override { return text().toStdU16String(); }
  void SetCaption(const std::u16string& caption) override;
  bool Visible() const override { return isVisible() || !isHidden(); }
  void SetVisible(bool visible) override { setVisible(visible); }
  std::int32_t Tag() const override { return tag_; }
  void SetTag(std::int32_t tag) override { tag_ = tag; }
  void SetFontName(const std::u16string& face) override;

 private:
  std::int32_t tag_ = 1;
};

}  // namespace window
