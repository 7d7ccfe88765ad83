/*
 * Adds, lists and removes the public keys stored in a launcher executable's trusted-keys resource.
 * Adding and removing open the file for writing, turn the argument into a key, decode the stored
 * list, change that copy in memory, put it back as a whole and save. Errors before the save leave
 * by ToolError, and adding a key that is present returns early without saving. Listing takes the
 * same decoding path on a file opened without the force choice.
 */
#include "TrustCommands.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "ExecutableFile.h"
#include "engine/formats/PublicKey.h"
#include "engine/formats/TrustedKeys.h"

namespace skinwright {
namespace {

platform::ResourceKey TrustedKeysKey() {
  return platform::ResourceKey::Named(platform::ResourceType::RcData,
                                      std::string(engine::kTrustedKeysResource));
}

// KEY as 64 hexadecimal digits (either case: the key is stored as bytes), or a key file.
engine::PublicKey ResolveKey(const std::string& argument) {
  // The lowercase copy serves the hexadecimal reading alone; the file lookup below uses the
  // argument as typed, since paths can be case-sensitive. Hexadecimal is tried first, so a file
  // whose name is itself a valid key text is not opened.
  std::string lower = argument;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (const auto key = engine::ParsePublicKeyText(lower)) {
    return *key;
  }
  std::error_code error;
  // With the error_code overload a path that cannot be examined counts as absent and ends in the
  // messages below, instead of throwing a filesystem_error that main does not catch.
  if (std::filesystem::exists(argument, error)) {
    auto key = engine::ReadPublicKeyFile(argument);
    if (!key) {
      throw ToolError(key.Error());
    }
    return key.Value();
  }
  // Picks the more helpful message: 63 hexadecimal digits are probably a mistyped key, so the
  // length is reported. all_of is true for an empty range, hence the separate test for an empty
  // argument.
  const bool allHex =
      !argument.empty() && std::all_of(argument.begin(), argument.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) != 0;
      });
  if (allHex) {
    throw ToolError("the key " + argument + " is " + std::to_string(argument.size()) +
                    " hexadecimal digits long; a public key is 64 (launcher-publish keygen "
                    "prints it)");
  }
  throw ToolError("\"" + argument +
                  "\" is neither a public key (64 hexadecimal digits) nor a key file (there is "
                  "no file of that name)");
}

// Undecodable stored data stops all three commands here, so adding a key cannot silently replace a
// list that could not be read.
std::vector<engine::PublicKey> StoredKeys(const ExecutableFile& file) {
  auto keys = engine::ReadTrustedKeys(file.Resources());
  if (!keys) {
    throw ToolError(file.Path().string() + ": " + keys.Error() +
                    "; remove it with: skinwright resource remove " + file.Path().string() +
                    " rcdata " + std::string(engine::kTrustedKeysResource) +
                    ", then add the keys again");
  }
  return keys.Value();
}

}  // namespace

std::string AddTrustedKey(const std::filesystem::path& exe, const std::string& key, bool force) {
  ExecutableFile file = ExecutableFile::OpenForWriting(exe, force);
  const engine::PublicKey added = ResolveKey(key);
  std::vector<engine::PublicKey> keys = StoredKeys(file);
  const std::string text = engine::PublicKeyText(added);
  // Tested before the limit, so naming a stored key succeeds even when the list is full.
  if (std::find(keys.begin(), keys.end(), added) != keys.end()) {
    return "trusted already: " + text + "\n";
  }
  if (keys.size() >= engine::kMaxTrustedKeys) {
    throw ToolError(exe.string() + " trusts " + std::to_string(keys.size()) +
                    " keys, the most a launcher holds; remove one first");
  }
  keys.push_back(added);
  file.Resources().Put(TrustedKeysKey(), engine::EncodeTrustedKeys(keys));
  file.Save();
  return "trusted: " + text + "\n";
}

std::string ListTrustedKeys(const std::filesystem::path& exe) {
  const ExecutableFile file = ExecutableFile::Open(exe);
  std::string out;
  for (const auto& key : StoredKeys(file)) {
    out += engine::PublicKeyText(key) + "\n";
  }
  return out;
}

Warnings RemoveTrustedKey(const std::filesystem::path& exe, const std::string& key, bool force) {
  ExecutableFile file = ExecutableFile::OpenForWriting(exe, force);
  const engine::PublicKey removed = ResolveKey(key);
  std::vector<engine::PublicKey> keys = StoredKeys(file);
  const auto found = std::find(keys.begin(), keys.end(), removed);
  if (found == keys.end()) {
    throw ToolError(exe.string() + " does not trust " + engine::PublicKeyText(removed) +
                    "; skinwright trust list " + exe.string() + " shows the keys it trusts");
  }
  keys.erase(found);
  Warnings warnings;
  if (keys.empty()) {
    file.Resources().Remove(TrustedKeysKey());
    warnings.push_back(exe.string() +
                       " trusts no key now: it applies update lists without checking "
                       "their signatures");
  } else {
    file.Resources().Put(TrustedKeysKey(), engine::EncodeTrustedKeys(keys));
  }
  // The warning is returned, not printed, so if saving throws, the user sees just the error and no
  // claim that the key is gone.
  file.Save();
  return warnings;
}

}  // namespace skinwright
