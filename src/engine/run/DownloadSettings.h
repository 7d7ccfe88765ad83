#pragma once
// What a front end hands to an update run: where to update from, what to update, the front end
// the run reports to and the message list it takes its texts from. Both belong to the front end
// and outlive the run; the record owns its two strings.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/formats/Branding.h"
#include "engine/formats/Messages.h"
#include "engine/formats/PublicKey.h"
#include "engine/run/RunView.h"
#include "platform/ResourceBundle.h"

namespace engine {

// Limits of a run that protect the player's machine; tests shorten them.
struct RunLimits {
  // A transfer that averages under this over the window fails.
  double speedFloorBytesPerSecond = 1024;
  std::chrono::nanoseconds speedFloorWindow = std::chrono::seconds(60);
  // The player's own speed limit in bytes per second; 0 for none.
  std::int64_t speedLimitBytesPerSecond = 0;
  // Decoding stops before a disk's free space would drop under this.
  std::uint64_t diskReserveBytes = 64u << 20;
};

struct DownloadSettings {
  std::u16string baseUrl;
  std::u16string gamePath;
  bool backup = false;
  bool fullCheck = false;
  RunView* view = nullptr;
  MessageList* messages = nullptr;
  bool skipPeerVerification = false;
  bool skipHostVerification = false;
  // Beyond the eight fields a front end always gives:
  // The client folder (the launcher's own); the list's paths resolve below it. Empty: the
  // current directory when the run is made.
  std::filesystem::path clientFolder;
  // This launcher was started by its own replacement: it never replaces itself again.
  bool startedBySelfReplacement = false;
  RunLimits limits;
  // The keys of which one must have signed the update list (the operator's opt-in, from the
  // launcher's resources). With none, lists are applied as they come.
  std::vector<PublicKey> trustedKeys;
  // Why the launcher's trusted keys could not be read; when set, every list is refused, since
  // the operator meant lists to be signed.
  std::string trustedKeysFault;
};

}  // namespace engine
