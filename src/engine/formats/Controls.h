#pragma once
// What the update run may change in the window, as small interfaces: the Qt widgets implement
// them, and so do the headless front end and the tests. Only the user-interface thread calls
// them (the run goes through UiThread).

#include <cstdint>
#include <string>

namespace engine {

class Label {
 public:
  virtual ~Label() = default;
  virtual std::u16string Caption() const = 0;
  virtual void SetCaption(const std::u16string& caption) = 0;
  virtual bool Visible() const = 0;
  virtual void SetVisible(bool visible) = 0;
  // Which status message the label shows (see MessageList); 0 for none.
  virtual std::int32_t Tag() const = 0;
  virtual void SetTag(std::int32_t tag) = 0;
  virtual void SetFontName(const std::u16string& face) = 0;
};

class ProgressBar {
 public:
  virtual ~ProgressBar() = default;
  virtual std::int64_t Max() const = 0;
  virtual void SetMax(std::int64_t max) = 0;
  virtual std::int64_t Position() const = 0;
  virtual void SetPosition(std::int64_t position) = 0;
};

class Button {
 public:
  virtual ~Button() = default;
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
};

// The taskbar button's progress display; a run holds a pointer that may be null (none).
class Taskbar {
 public:
  enum class State { NoProgress, Normal };
  virtual ~Taskbar() = default;
  virtual void SetProgressState(State state) = 0;
  virtual void SetProgressValue(std::int64_t completed, std::int64_t total) = 0;
};

}  // namespace engine
