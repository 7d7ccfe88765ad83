#pragma once
// What main settles before any front end starts, and hands down to the one it chooses: the
// settings and where they came from, the keys lists must be signed with, the player's limits and
// how the launcher was started. Nothing below main keeps any of it for itself.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/formats/Branding.h"
#include "engine/formats/Dialogs.h"
#include "engine/formats/Messages.h"
#include "engine/formats/PublicKey.h"
#include "engine/formats/Settings.h"
#include "engine/run/DownloadSettings.h"
#include "engine/run/RunView.h"
#include "platform/ResourceBundle.h"

namespace engine {

struct LauncherConfiguration {
  // The embedded settings, with the timestamp saved in data.dat (which each successful run
  // updates).
  Settings AppSettings;
  std::filesystem::path folder;      // the launcher's folder: the client it brings up to date
  std::filesystem::path executable;  // the running launcher
  const platform::ResourceBundle* resources = nullptr;  // the launcher's own
  // The keys of which one must have signed the update list, or why they could not be read
  // (see DownloadSettings).
  std::vector<PublicKey> trustedKeys;
  std::string trustedKeysFault;
  RunLimits limits;
  bool startedBySelfReplacement = false;
  // The build's switches that turn TLS checks off (both off unless a build asks for them).
  bool skipPeerVerification = false;
  bool skipHostVerification = false;
  std::u16string productName{kDefaultProductName};  // the caption of the standard error report
  BoxRecorder* log = nullptr;                       // the support log; null: none
};

// Which run a front end starts.
struct RunRequest {
  bool fullCheck = false;  // every file's contents, as the full-check button asks
  bool backup = false;     // keep a backup of what the run replaces (the settings' switch, which
                           // only the start-up run passes on)
};

// The settings of one run of `configuration`, reporting to `view` with texts from `messages`.
DownloadSettings RunSettings(const LauncherConfiguration& configuration, RunRequest request,
                             RunView& view, MessageList& messages);

}  // namespace engine
