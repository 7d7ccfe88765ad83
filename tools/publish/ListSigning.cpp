/*
 * Loads the signing keys and builds the lines of the signature file that goes with an update list.
 * SignatureFileLines signs the list with each key, then adds lines carried over from the previous
 * signature file, chosen by checking them against the previous list. ReadSignatureFile supplies
 * lines from an existing file, and FormatSignatureFile turns lines back into text.
 */
#include "ListSigning.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "PublishError.h"
#include "engine/formats/ListVerification.h"
#include "platform/Files.h"

namespace publish {

SigningKeys ReadSigningKeys(const std::vector<std::filesystem::path>& files) {
  SigningKeys read;
  for (const auto& file : files) {
    auto key = engine::SigningKey::ReadFile(file);
    if (!key) {
      throw PublishError("--sign-key: " + key.Error());
    }
    // Keys are compared by their public half, so the same key in two files is kept once, under the
    // first file. A repeated key's file is still checked for its mode, as that copy may be the
    // open one.
    const bool repeated = std::any_of(read.keys.begin(), read.keys.end(), [&](const auto& other) {
      return other.Public() == key->Public();
    });
    if (auto warning = OpenKeyFileWarning(file);
        warning &&
        std::find(read.warnings.begin(), read.warnings.end(), *warning) == read.warnings.end()) {
      read.warnings.push_back(std::move(*warning));
    }
    if (!repeated) {
      read.keys.push_back(std::move(key.Value()));
      read.files.push_back(file);
    }
  }
  return read;
}

std::optional<std::string> OpenKeyFileWarning(const std::filesystem::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) {
    return std::nullopt;
  }
  const unsigned mode = status.st_mode & 07777;
  // Any permission for the group or for others leads to a warning: 0640 leaves 040 under this
  // mask, while 0600 leaves nothing.
  if ((mode & 077) == 0) {
    return std::nullopt;
  }
  char octal[8];
  std::snprintf(octal, sizeof octal, "%04o", mode);
  return "--sign-key " + file.string() + " is open to others (mode " + octal +
         "): whoever reads it can sign lists that your players' launchers apply. Keep it "
         "private: chmod 600 " +
         file.string();
}

std::vector<engine::SignatureLine> LinesThatVerify(std::span<const std::uint8_t> list,
                                                   std::span<const engine::SignatureLine> lines) {
  std::vector<engine::SignatureLine> verified;
  for (const auto& line : lines) {
    // Each line is checked against its own key: whichever keys launchers trust, a line that
    // verifies serves those that trust its key.
    if (engine::VerifyListSignatures(list, std::span(&line, 1), std::span(&line.key, 1))) {
      verified.push_back(line);
    }
  }
  return verified;
}

std::vector<engine::SignatureLine> SignatureFileLines(std::span<const std::uint8_t> list,
                                                      std::span<const engine::SigningKey> keys,
                                                      const PreviousSignatures& previous) {
  std::vector<engine::SignatureLine> lines;
  for (const auto& key : keys) {
    lines.push_back(engine::SignatureLine{key.Public(), key.Sign(list)});
  }
  // If the list changed, the lines that verify the previous list are carried, so the file covers
  // both lists. If it did not, those lines are left to the current keys, and the ones that do not
  // verify are carried, such as signatures of a still older list. With key A now and an unchanged
  // list signed by A and B, B's line is dropped.
  const bool listUnchanged = std::ranges::equal(list, previous.list);
  const auto forPrevious = LinesThatVerify(previous.list, previous.lines);
  std::vector<engine::SignatureLine> carried;
  if (listUnchanged) {
    for (const auto& line : previous.lines) {
      if (std::find(forPrevious.begin(), forPrevious.end(), line) == forPrevious.end()) {
        carried.push_back(line);
      }
    }
  } else {
    carried = forPrevious;
  }
  for (const auto& line : carried) {
    if (std::find(lines.begin(), lines.end(), line) == lines.end()) {
      lines.push_back(line);
    }
  }
  return lines;
}

std::string FormatSignatureFile(std::span<const engine::SignatureLine> lines) {
  std::string text;
  for (const auto& line : lines) {
    text += engine::FormatSignatureLine(line);
  }
  return text;
}

std::vector<engine::SignatureLine> ReadSignatureFile(const std::filesystem::path& file) {
  std::vector<std::uint8_t> bytes;
  try {
    // A file that cannot be read or parsed counts as having no lines, so the caller gets an empty
    // result and not an error.
    bytes = platform::ReadFilePrefix(file, engine::kMaxSignatureFileBytes + 1);
  } catch (const platform::FileError&) {
    return {};
  }
  auto lines = engine::ReadListSignatures(bytes);
  return lines ? std::move(lines.Value()) : std::vector<engine::SignatureLine>{};
}

}  // namespace publish
