/*
 * Builds one run's settings from what holds for the whole launcher and what this request asks. The
 * view and the messages go in as pointers, so both must outlive the settings and the run that
 * copies them.
 */
#include "engine/run/LauncherConfiguration.h"

namespace engine {

DownloadSettings RunSettings(const LauncherConfiguration& configuration, RunRequest request,
                             RunView& view, MessageList& messages) {
  DownloadSettings settings;
  settings.baseUrl = configuration.AppSettings.baseUrl;
  settings.gamePath = configuration.AppSettings.gamePath;
  settings.backup = request.backup;
  settings.fullCheck = request.fullCheck;
  settings.view = &view;
  settings.messages = &messages;
  settings.skipPeerVerification = configuration.skipPeerVerification;
  settings.skipHostVerification = configuration.skipHostVerification;
  settings.clientFolder = configuration.folder;
  settings.startedBySelfReplacement = configuration.startedBySelfReplacement;
  settings.limits = configuration.limits;
  settings.trustedKeys = configuration.trustedKeys;
  // Passed on beside the keys because a fault alone, with no key read, still makes the run count
  // as signed.
  settings.trustedKeysFault = configuration.trustedKeysFault;
  return settings;
}

}  // namespace engine
