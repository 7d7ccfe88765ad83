/*
 * Decides whether a publish would hurt the players already served, and says why in sentences for
 * the operator. TreeRefusals compares the paths about to be listed with the previous list and with
 * the streams in the output folder; SigningRefusals compares the keys the new launcher trusts with
 * those that sign the list. Both only look and return texts, an empty vector meaning no objection.
 * Publish then throws the texts or, when forced, records them in its summary.
 */
#include "Refusals.h"

#include <algorithm>
#include <set>

#include "SomeNames.h"

namespace publish {
namespace fs = std::filesystem;

namespace {

// A few names of a long list: "a, b, c and 278 more".
std::string SomeOf(const std::vector<std::string>& names) {
  return SomeNames(names, 3);
}

std::string Files(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " file" : " files");
}

// A listed path as the operator sees it in a folder: "/" between folders.
std::string OnDisk(std::string listed) {
  std::replace(listed.begin(), listed.end(), '\\', '/');
  return listed;
}

// The stream a listed path is served from, when it lies inside the output folder.
std::optional<fs::path> StreamOf(const fs::path& outDir, const std::string& listed) {
  // Normalised before the test, so that ".." inside a listed path cannot hide: with /srv/out,
  // "..\x" gives /srv/x.bz2 and therefore nothing. Publish works out the place of a stale stream
  // by the same steps, and the two should stay alike.
  const fs::path stream = (outDir / (OnDisk(listed) + ".bz2")).lexically_normal();
  const auto inside = stream.lexically_relative(outDir);
  if (inside.empty() || *inside.begin() == "..") {
    return std::nullopt;
  }
  return stream;
}

std::string KeyList(const std::vector<engine::PublicKey>& keys) {
  std::string text;
  for (const auto& key : keys) {
    text += (text.empty() ? "" : ", ") + engine::PublicKeyText(key);
  }
  return text;
}

std::string SigningKeyList(const SigningKeys& signing) {
  std::string text;
  for (std::size_t i = 0; i < signing.keys.size(); ++i) {
    text += (i == 0 ? "" : ", ") + engine::PublicKeyText(signing.keys[i].Public()) + " (" +
            signing.files[i].string() + ")";
  }
  return text;
}

}  // namespace

// The checks add their reasons independently, so one call can return several. `change.previous`
// must not be null. Without a previous list, only an unreadable files.xml and an empty client
// folder can be refused.
std::vector<std::string> TreeRefusals(const TreeChange& change) {
  std::vector<std::string> refusals;
  const fs::path listFile = change.outDir / "files.xml";
  const PreviousListFile& previous = *change.previous;
  if (previous.problem) {
    refusals.push_back(listFile.string() + " is not an update list (" + *previous.problem +
                       "), so " + change.outDir.string() +
                       " does not look like a folder launcher-publish publishes into; this "
                       "publish would replace that file and write its files beside it. Give the "
                       "folder the web server serves for this client, or move files.xml away");
  }
  // A first publish counts as 0, which skips the comparison of paths and shortens the message for
  // an empty folder.
  const std::size_t published = previous.list ? previous.list->byPath.size() : 0;
  if (change.listed.empty()) {
    refusals.push_back(change.clientDir.string() + " holds no file to publish: " +
                       (published > 0
                            ? "publishing it would remove all " + Files(published) + " that " +
                                  listFile.string() + " lists, and players' launchers"
                            : "players' launchers") +
                       " would then call an empty folder up to date. Check CLIENT_DIR");
  } else if (published > 0) {
    const std::set<std::string> listed(change.listed.begin(), change.listed.end());
    std::vector<std::string> removed;
    // Only paths are compared, so a renamed file counts as removed, while a file with new content
    // does not.
    for (const auto& [path, entry] : previous.list->byPath) {
      if (!listed.contains(path)) {
        removed.push_back(OnDisk(path));
      }
    }
    // Exactly half still passes: removing 2 of 4 files gives 4 > 4, which is false, while removing
    // 3 of 5 gives 6 > 5 and is refused.
    if (removed.size() * 2 > published) {
      refusals.push_back("this publish would remove " + std::to_string(removed.size()) +
                         " of the " + Files(published) + " that " + listFile.string() + " lists (" +
                         SomeOf(removed) + "), more than half: " + change.clientDir.string() +
                         " does not look like the client published in " + change.outDir.string() +
                         ". Check both folders");
    }
  }
  // Only the loss of the self entry is refused here; a launcher published under another name
  // passes.
  if (previous.list && previous.list->entries.self && !change.self) {
    const std::string& name = previous.list->entries.self->path;
    refusals.push_back(listFile.string() + " names the launcher " + name +
                       " (its self entry) and this publish has none: players' launchers would "
                       "stop updating themselves. Publish with --self " +
                       name);
  }
  if (previous.list) {
    std::vector<std::string> missing;
    for (const auto& [path, entry] : previous.list->byPath) {
      const auto stream = StreamOf(change.outDir, path);
      std::error_code error;
      // A path that leads outside the output folder counts as missing too, and so does a stream
      // whose state cannot be read, since the error code keeps is_regular_file from throwing. A
      // single missing stream is enough for a refusal.
      if (!stream || !fs::is_regular_file(*stream, error)) {
        missing.push_back(OnDisk(path) + ".bz2");
      }
    }
    if (!missing.empty()) {
      refusals.push_back(listFile.string() + " lists " + Files(missing.size()) +
                         " whose .bz2 is not beside it (" + SomeOf(missing) +
                         "): launcher-publish did not write that list in this folder, or its "
                         "files were removed by hand. Give the folder the web server serves for "
                         "this client");
    }
  }
  return refusals;
}

// Returns one reason at most. The order of the cases matters, as each return settles something the
// later ones build on: a launcher is given, its keys could be read, the list is signed, the
// launcher trusts some key.
std::vector<std::string> SigningRefusals(const std::optional<SelfTrust>& self,
                                         const SigningKeys& signing) {
  // Without --self this publish hands out no launcher whose trusted keys could clash with the
  // signatures.
  if (!self) {
    return {};
  }
  const std::string launcher = "--self " + self->name;
  const std::string trustAdd = "skinwright trust add " + self->file.string() + " KEY";
  // Has to come before Value() below, because `trusted` holds an error here instead of keys.
  if (!self->trusted) {
    return {launcher + ": " + self->trusted.Error() +
            "; players' launchers would replace themselves with it and then refuse every list"};
  }
  const std::vector<engine::PublicKey>& trusted = self->trusted.Value();
  if (signing.keys.empty()) {
    if (trusted.empty()) {
      // Neither side uses keys: the launcher asks for no signature and the list has none.
      return {};
    }
    return {launcher + " trusts " + KeyList(trusted) +
            ", and the list is not signed: launchers that trust a key refuse it, so every "
            "player would stay where they are. Sign it with --sign-key and the private key of "
            "one of them"};
  }
  if (trusted.empty()) {
    return {launcher + " trusts no key, and the list is signed by " + SigningKeyList(signing) +
            ": players' launchers would replace themselves with one that checks no signature. "
            "Make it trust the key first: " +
            trustAdd + ", then publish again"};
  }
  // One common key is enough, because the signature file gets a line for each signing key. If K1
  // and K2 sign and the launcher trusts only K2, the publish passes, which allows a change of keys
  // in steps.
  const bool anyTrusted = std::any_of(signing.keys.begin(), signing.keys.end(), [&](auto& key) {
    return std::find(trusted.begin(), trusted.end(), key.Public()) != trusted.end();
  });
  if (!anyTrusted) {
    return {launcher + " trusts " + KeyList(trusted) + ", and the list is signed only by " +
            SigningKeyList(signing) +
            ": players' launchers would replace themselves with one that refuses every list "
            "you sign. Make it trust the key (" +
            trustAdd + "), or sign with a key it trusts"};
  }
  return {};
}

}  // namespace publish
