#pragma once
// The update run's controls in a terminal: labels, bars and buttons that only hold their values
// and tell the front end that owns them what changed. The front end decides what to print: a
// bar and status lines for people (ConsoleView), or JSON lines for scripts (JsonProgressView).

#include <chrono>
#include <cstdint>
#include <string>

#include "engine/formats/Controls.h"

namespace headless {

// What the controls report, on the user-interface thread.
class ControlsObserver {
 public:
  virtual void StatusChanged() = 0;
  // The download or speed label's text.
  virtual void ProgressTextChanged() = 0;
  // A bar's position or maximum.
  virtual void BarChanged() = 0;

 protected:
  ~ControlsObserver() = default;
};

class ConsoleLabel final : public engine::Label {
 public:
  ConsoleLabel(ControlsObserver& observer, bool isStatus)
      : observer_(observer), isStatus_(isStatus) {}
  std::u16string Caption() const override { return caption_; }
  void SetCaption(const std::u16string& caption) override;
  bool Visible() const override { return visible_; }
  void SetVisible(bool visible) override { visible_ = visible; }
  std::int32_t Tag() const override { return tag_; }
  void SetTag(std::int32_t tag) override { tag_ = tag; }
  void SetFontName(const std::u16string&) override {}

 private:
  ControlsObserver& observer_;
  bool isStatus_;
  std::u16string caption_;
  bool visible_ = true;
  std::int32_t tag_ = 1;  // the window's first status counts as message 1
};

class ConsoleBar final : public engine::ProgressBar {
 public:
  explicit ConsoleBar(ControlsObserver& observer) : observer_(observer) {}
  std::int64_t Max() const override { return max_; }
  void SetMax(std::int64_t max) override;
  std::int64_t Position() const override { return position_; }
  void SetPosition(std::int64_t position) override;

 private:
  ControlsObserver& observer_;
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

// A front end of the terminal mode: the controls a run reports to, and what becomes of them.
class TerminalFrontEnd : protected ControlsObserver {
 public:
  TerminalFrontEnd() = default;
  TerminalFrontEnd(const TerminalFrontEnd&) = delete;
  TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;
  virtual ~TerminalFrontEnd() = default;

  ConsoleLabel status{*this, true};
  ConsoleLabel download{*this, false};
  ConsoleLabel speed{*this, false};
  ConsoleBar fileBar{*this};
  ConsoleBar totalBar{*this};
  ConsoleButton startButton;
  ConsoleButton fullCheckButton;

  // Now and then while the run goes on (every tenth of a second or so), on the user-interface
  // thread.
  virtual void Tick(std::chrono::steady_clock::time_point now) { (void)now; }
  // The run has ended: nothing is left half-drawn.
  virtual void Finish() {}
};

}  // namespace headless
