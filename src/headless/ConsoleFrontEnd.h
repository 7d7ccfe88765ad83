#pragma once
// The update run's window, drawn in a terminal: status messages as lines, progress as one line
// with a bar, sizes and speed that redraws itself on a terminal and appears now and then as a
// plain line otherwise. Message boxes go to stderr as "caption: text" (engine::StderrDialogs).

#include <chrono>
#include <cstdio>
#include <string>

#include "engine/formats/Controls.h"

namespace headless {

class ConsoleView;

class ConsoleLabel final : public engine::Label {
 public:
  ConsoleLabel(ConsoleView& view, bool isStatus) : view_(view), isStatus_(isStatus) {}
  std::u16string Caption() const override { return caption_; }
  void SetCaption(const std::u16string& caption) override;
  bool Visible() const override { return visible_; }
  void SetVisible(bool visible) override { visible_ = visible; }
  std::int32_t Tag() const override { return tag_; }
  void SetTag(std::int32_t tag) override { tag_ = tag; }
  void SetFontName(const std::u16string&) override {}

 private:
  ConsoleView& view_;
  bool isStatus_;
  std::u16string caption_;
  bool visible_ = true;
  std::int32_t tag_ = 1;  // the window's first status counts as message 1
};

class ConsoleBar final : public engine::ProgressBar {
 public:
  explicit ConsoleBar(ConsoleView& view) : view_(view) {}
  std::int64_t Max() const override { return max_; }
  void SetMax(std::int64_t max) override;
  std::int64_t Position() const override { return position_; }
  void SetPosition(std::int64_t position) override;

 private:
  ConsoleView& view_;
  std::int64_t max_ = 100;
  std::int64_t position_ = 0;
};

class ConsoleButton final : public engine::Button {
 public:
  bool Enabled() const override { return enabled_; }
  void SetEnabled(bool enabled) override { enabled_ = enabled; }

 private:
  bool enabled_ = false;
};

class ConsoleView {
 public:
  ConsoleView(std::FILE* out, bool terminal);

  ConsoleLabel status{*this, true};
  ConsoleLabel download{*this, false};
  ConsoleLabel speed{*this, false};
  ConsoleBar fileBar{*this};
  ConsoleBar totalBar{*this};
  ConsoleButton startButton;
  ConsoleButton fullCheckButton;

  void StatusChanged();
  void ProgressChanged();
  // Ends the progress line.
  void Finish();

 private:
  void ClearProgressLine();
  std::string ProgressLine() const;

  std::FILE* out_;
  bool terminal_;
  bool progressShown_ = false;
  std::u16string lastStatus_;
  std::chrono::steady_clock::time_point lastDrawn_{};
};

}  // namespace headless
