#pragma once
// What the window hands to an update run: where to update from, what to update, and the
// controls and message list the run reports to. The controls and the list belong to the window
// and outlive the run; the record owns its two strings.

#include <string>

#include "engine/Controls.h"
#include "engine/Messages.h"

namespace engine {

struct DownloadSettings {
  std::u16string baseUrl;
  std::u16string gamePath;
  bool backup = false;
  bool fullCheck = false;
  Label* statusLabel = nullptr;
  Label* downloadLabel = nullptr;
  Label* speedLabel = nullptr;
  ProgressBar* fileBar = nullptr;
  ProgressBar* totalBar = nullptr;
  Button* startButton = nullptr;
  Button* fullCheckButton = nullptr;
  MessageList* messages = nullptr;
  bool skipPeerVerification = false;
  bool skipHostVerification = false;

  DownloadSettings(std::u16string baseUrl, std::u16string gamePath, bool backup, bool fullCheck,
                   Label* statusLabel, Label* downloadLabel, Label* speedLabel,
                   ProgressBar* fileBar, ProgressBar* totalBar, Button* startButton,
                   Button* fullCheckButton, MessageList* messages, bool skipPeerVerification,
                   bool skipHostVerification)
      : baseUrl(std::move(baseUrl)),
        gamePath(std::move(gamePath)),
        backup(backup),
        fullCheck(fullCheck),
        statusLabel(statusLabel),
        downloadLabel(downloadLabel),
        speedLabel(speedLabel),
        fileBar(fileBar),
        totalBar(totalBar),
        startButton(startButton),
        fullCheckButton(fullCheckButton),
        messages(messages),
        skipPeerVerification(skipPeerVerification),
        skipHostVerification(skipHostVerification) {}
};

}  // namespace engine
