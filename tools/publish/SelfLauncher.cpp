/*
 * Vets the launcher a publish names with --self, in two stages. ResolveSelf settles the name: it
 * must be a plain file name at the top of the client folder and belong to an ELF or PE executable,
 * and anything else throws PublishError. SelfLauncherWarnings then reads the settings stored
 * inside that file and returns problems as text, leaving the publish to go on. SelfTrustedKeys
 * hands over the keys found in the same file, or the reason they could not be read. The functions
 * share no state: each opens the launcher from disk itself.
 */
#include "SelfLauncher.h"

#include <algorithm>

#include "BaseAddress.h"
#include "PublishError.h"
#include "SomeNames.h"
#include "engine/formats/SettingsRecord.h"
#include "engine/formats/Text.h"
#include "engine/formats/TrustedKeys.h"
#include "platform/ExecutableImage.h"
#include "platform/Files.h"
#include "platform/ResourceBundle.h"

namespace publish {
namespace fs = std::filesystem;

namespace {

// The programs at the top of the folder, to suggest when --self names none.
std::string TopExecutables(const fs::path& clientDir) {
  std::vector<std::string> names;
  std::error_code error;
  // With an error_code, a folder that cannot be read ends the loop instead of throwing, so the
  // caller's own message still gets out. An entry whose status fails is only skipped, because
  // increment resets the error before the loop tests it.
  for (fs::directory_iterator it(clientDir, error), end; !error && it != end; it.increment(error)) {
    const auto status = it->status(error);
    if (fs::is_regular_file(status) &&
        (status.permissions() & fs::perms::owner_exec) != fs::perms::none) {
      names.push_back(it->path().filename().string());
    }
  }
  // Directory order is unspecified, so sorting keeps the message the same from run to run. Seven
  // programs give five names "and 2 more"; none gives an empty string, which ResolveSelf tests
  // for.
  std::sort(names.begin(), names.end());
  return SomeNames(names, 5);
}

}  // namespace

std::string ResolveSelf(const std::string& self, const fs::path& clientDir) {
  const std::string option = "--self " + self;
  // Normalising works on the text alone: "./launcher" and "bin/../launcher" both become
  // "launcher", and "./" becomes ".".
  const fs::path given = fs::path(self).lexically_normal();
  if (self.empty() || given.empty() || given == ".") {
    throw PublishError("--self needs the launcher's file name in " + clientDir.string());
  }
  // A path iterates by component, so "launcher" counts 1 and "bin/launcher" 2. ".." also counts 1
  // and is caught below as a folder.
  const bool singleName = !given.is_absolute() && std::distance(given.begin(), given.end()) == 1;
  if (!singleName) {
    std::error_code error;
    // Here the value is read as a path from the current folder, to recognise an operator who typed
    // the way to the right file: with /srv/client as clientDir, "client/launcher" typed in /srv
    // suggests "launcher". The comparison needs clientDir to be canonical.
    const fs::path resolved = fs::weakly_canonical(given, error);
    if (!error && resolved.parent_path() == clientDir) {
      throw PublishError(option +
                         ": --self takes the launcher's name inside CLIENT_DIR, not a "
                         "path; write --self " +
                         resolved.filename().string());
    }
    // Absolute paths are left out because joining one to clientDir would discard clientDir and
    // test the path itself.
    if (!given.is_absolute() && fs::exists(clientDir / given, error)) {
      throw PublishError(option +
                         " is in a subfolder of CLIENT_DIR; players' launchers replace "
                         "themselves in their own folder, so the launcher must sit at the top of " +
                         clientDir.string() + ", not in a subfolder");
    }
    throw PublishError(option + " names no file in " + clientDir.string() +
                       "; the launcher must sit at the top of CLIENT_DIR, not in a subfolder: "
                       "give its file name there, such as --self launcher");
  }
  const std::string name = given.string();
  const fs::path file = clientDir / name;
  std::error_code error;
  // A missing file yields a status of type not_found rather than an exception, so it reaches the
  // message that lists candidates.
  const auto status = fs::status(file, error);
  if (fs::is_directory(status)) {
    throw PublishError(option + " is a folder in " + clientDir.string() +
                       ", not the launcher's file");
  }
  if (!fs::is_regular_file(status)) {
    const std::string candidates = TopExecutables(clientDir);
    throw PublishError(option + " names no file in " + clientDir.string() +
                       (candidates.empty() ? std::string("; it holds no program at its top")
                                           : "; the programs at its top are: " + candidates));
  }
  std::vector<std::uint8_t> bytes;
  try {
    bytes = platform::ReadWholeFile(file);
  } catch (const platform::FileError& failure) {
    throw PublishError(failure.what());
  }
  // The contents decide, not the execute bit: an executable script is turned down here.
  if (!platform::InspectExecutable(bytes)) {
    throw PublishError(option +
                       " is not a program (an ELF or PE executable); players' launchers "
                       "would replace themselves with it. Give the launcher's file name");
  }
  return name;
}

std::vector<std::string> SelfLauncherWarnings(const ClientFile& launcher,
                                              const std::vector<ClientFile>& files) {
  // Built first because all the warnings below, except the one for an unreadable file, end with
  // it.
  const std::string configure = "configure it with: skinwright settings set " +
                                launcher.source.string() + " --base-url URL --game-path PATH";
  std::vector<std::string> warnings;
  std::vector<std::uint8_t> bytes;
  try {
    bytes = platform::ReadWholeFile(launcher.source);
  } catch (const platform::FileError& failure) {
    return {failure.what()};
  }
  const auto bundle = platform::ResourceBundle::ParseAtEnd(bytes);
  // A file without a bundle and a bundle without the settings resource both end up as nullopt and
  // get the same warning.
  const auto stored =
      bundle ? bundle->Find(platform::ResourceType::RcData, engine::kSettingsResourceId)
             : std::nullopt;
  if (!stored) {
    return {"--self " + launcher.relative +
            " has no settings: players' launchers would replace themselves with it and then "
            "stop with \"No settings\"; " +
            configure};
  }
  const auto settings = engine::DecodeSettingsRecord(*stored);
  if (!settings) {
    return {"--self " + launcher.relative + " has damaged settings; " + configure};
  }

  // From here on the settings are decoded and the checks are independent, so one launcher can get
  // a warning for its address and another for its game path.
  const std::string base = engine::Utf16ToUtf8(settings->baseUrl);
  if (base.empty()) {
    warnings.push_back("--self " + launcher.relative +
                       " has an empty base address: once players' launchers have replaced "
                       "themselves with it, they can no longer reach the server; " +
                       configure);
  } else if (const auto problem = skinwright::BaseAddressProblem(base)) {
    warnings.push_back("--self " + launcher.relative + ": " + *problem + "; " + configure);
  }

  const std::string gamePath = engine::Utf16ToUtf8(settings->gamePath);
  std::string relative = gamePath;
  // A backslash is an ordinary character in a POSIX path, so it has to be replaced before
  // normalising: ".\bin\game.exe" becomes "bin/game.exe". The comparison with the published files
  // is exact, including case. gamePath keeps the stored spelling for the message.
  std::replace(relative.begin(), relative.end(), '\\', '/');
  relative = fs::path(relative).lexically_normal().generic_string();
  const bool published = std::any_of(files.begin(), files.end(), [&](const ClientFile& file) {
    return file.relative == relative;
  });
  if (!published) {
    warnings.push_back("--self " + launcher.relative + ": the game path \"" + gamePath +
                       "\" names no file in CLIENT_DIR (" +
                       (launcher.source.parent_path() / relative).string() +
                       "): the start button would find no game; " + configure);
  }
  return warnings;
}

engine::Expected<std::vector<engine::PublicKey>, std::string> SelfTrustedKeys(
    const ClientFile& launcher) {
  return engine::ReadTrustedKeys(platform::ResourceBundle::ReadFromFile(launcher.source));
}

}  // namespace publish
