#pragma once
// What a launcher that trusts signing keys demands of an update list before it applies it:
// a trusted key signed the list's exact bytes, every entry names its SHA-256, the list has not
// expired and does not move back behind the list applied last. Pure decisions; the run fetches
// the bytes and shows the refusal.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/formats/PublicKey.h"
#include "engine/formats/UpdateList.h"

namespace engine {

// Why a list is not applied: the message to show (see Messages.h), the expiry for the text of
// an expired list, and the technical reason for the details.
struct ListRefusal {
  int message = 0;
  std::optional<std::int64_t> expiredAt;
  std::string details;
};

// Checks the signature file's bytes (nothing when the server had none) against the list's
// exact bytes. `signatureAddress` names the file in the details.
std::optional<ListRefusal> CheckListSignature(std::span<const std::uint8_t> list,
                                              const std::optional<std::string>& signatureFile,
                                              std::span<const PublicKey> trusted,
                                              const std::string& signatureAddress);

// Checks a verified list's contents: every entry and the self entry carry a SHA-256, the expiry
// (when given) lies after `now` (seconds since 1970), and the timestamp is not older than the
// saved one.
std::optional<ListRefusal> CheckSignedListContents(const ParsedList& list,
                                                   std::uint64_t savedTimestamp, std::int64_t now);

// "2026-12-17T10:00:00Z": a moment in UTC as ISO 8601.
std::string IsoUtcTime(std::int64_t secondsSince1970);

}  // namespace engine
