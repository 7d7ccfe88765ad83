/*
 * A label without a window: its setters write to public fields, which a test can fill beforehand
 * or read directly.
 */
#pragma once
#include "engine/formats/Controls.h"

namespace testing_support {

class FakeLabel final : public engine::Label {
 public:
  std::u16string Caption() const override { return caption; }
  void SetCaption(const std::u16string& text) override { caption = text; }
  bool Visible() const override { return visible; }
  void SetVisible(bool value) override { visible = value; }
  std::int32_t Tag() const override { return tag; }
  void SetTag(std::int32_t value) override { tag = value; }
  void SetFontName(const std::u16string& face) override { fontName = face; }

  std::u16string caption;
  bool visible = true;
  // This value and the font name start out neither zero nor empty, so setting 0 or an empty name
  // still shows as a change.
  std::int32_t tag = 1;
  std::u16string fontName = u"design font";
};

}  // namespace testing_support
