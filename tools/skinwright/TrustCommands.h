#pragma once
// The public keys a launcher trusts to sign its update list (the raw-data resource
// "trusted-keys"). A KEY is given as 64 hexadecimal digits or as a PEM file that holds an Ed25519
// public or private key; only the public half is ever stored.

#include <filesystem>
#include <string>

#include "ToolError.h"

namespace skinwright {

// Adds the key, once: a key trusted already is not stored again. Returns what to print: the key
// as 64 lowercase hexadecimal digits, and whether it was new.
std::string AddTrustedKey(const std::filesystem::path& exe, const std::string& key, bool force);

// The trusted keys, one per line; nothing when the launcher trusts none.
std::string ListTrustedKeys(const std::filesystem::path& exe);

// Removes the key; a key the launcher does not trust is an error. Removing the last key removes
// the resource, and a warning says that the launcher no longer checks signatures.
Warnings RemoveTrustedKey(const std::filesystem::path& exe, const std::string& key, bool force);

}  // namespace skinwright
