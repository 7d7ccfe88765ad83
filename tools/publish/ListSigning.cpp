#include "ListSigning.h"

#include <algorithm>

#include "PublishError.h"
#include "engine/formats/ListVerification.h"
#include "platform/Files.h"

namespace publish {

std::vector<engine::SigningKey> ReadSigningKeys(const std::vector<std::filesystem::path>& files) {
  std::vector<engine::SigningKey> keys;
  for (const auto& file : files) {
    auto key = engine::SigningKey::ReadFile(file);
    if (!key) {
      throw PublishError("--sign-key: " + key.Error());
    }
    const bool repeated = std::any_of(keys.begin(), keys.end(), [&](const auto& other) {
      return other.Public() == key->Public();
    });
    if (!repeated) {
      keys.push_back(std::move(key.Value()));
    }
  }
  return keys;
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
    bytes = platform::ReadFilePrefix(file, engine::kMaxSignatureFileBytes + 1);
  } catch (const platform::FileError&) {
    return {};
  }
  auto lines = engine::ReadListSignatures(bytes);
  return lines ? std::move(lines.Value()) : std::vector<engine::SignatureLine>{};
}

}  // namespace publish
