// How the foreground window serves a player without a pointer, and assistive tools: the order in
// which Tab visits the buttons, their focus mark, and what each control is called.

#include "window/MainWnd.h"

namespace window {

void TMainForm::PrepareForKeyboardAndAssistiveTools() {
  // Tab visits the buttons in this order: the game first, the window's own buttons last. Hidden
  // and disabled buttons are passed over.
  const std::pair<components::TImgBtn*, const char*> buttons[] = {
      {StartBtn, "Start the game"},
      {FullCheckBtn, "Full check"},
      {WebsiteBtn, "Website"},
      {LbBtn, "Discord"},
      {FbBtn, "Facebook"},
      {CpBtn, "YouTube"},
      {ForumBtn, "Forum"},
      {MinBtn, "Minimise"},
      {CloseBtn, "Close"},
      {engBtn, "First language"},
      {secondlangBtn, "Second language"},
  };
  QWidget* previous = nullptr;
  for (const auto& [button, name] : buttons) {
    button->setAccessibleName(name);
    button->SetFocusMarkColour(kFormTextColour);
    if (previous != nullptr) {
      setTabOrder(previous, button);
    }
    previous = button;
  }
  file_progress->setAccessibleName("Current file");
  total_progress->setAccessibleName("Whole update");
  // A label is called by its text, whole however it is painted; what it is, is said apart.
  lblStatus->setAccessibleDescription("Status");
  downloadStatus->setAccessibleDescription("Downloaded");
  speedStatus->setAccessibleDescription("Download speed");
  background->setAccessibleName("Background");
  Panel1->setAccessibleName("News");
  // The window holds the focus itself until the first Tab, which then reaches the first button
  // (the toolkit would otherwise give the first button the focus, and the first Tab the second).
  setFocus(Qt::OtherFocusReason);
}

}  // namespace window
