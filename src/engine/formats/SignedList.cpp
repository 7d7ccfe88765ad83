/*
 * Decides whether a signed update list may be applied, in two steps that share no state:
 * CheckListSignature looks at the raw bytes, CheckSignedListContents at the parsed entries. Both
 * return nullopt to accept and a ListRefusal at the first check that fails, so the order of the
 * checks decides which message is shown. The current time and the saved timestamp come in as
 * arguments, and nothing here fetches or stores anything.
 */
#include "engine/formats/SignedList.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "engine/formats/ListSignatures.h"
#include "engine/formats/ListVerification.h"
#include "engine/formats/Messages.h"
#include "engine/formats/Text.h"

namespace engine {

std::optional<ListRefusal> CheckListSignature(std::span<const std::uint8_t> list,
                                              const std::optional<std::string>& signatureFile,
                                              std::span<const PublicKey> trusted,
                                              const std::string& signatureAddress) {
  if (!signatureFile) {
    return ListRefusal{kMsgListNotSigned, std::nullopt,
                       "The server has no signature file at " + signatureAddress + "."};
  }
  // The cast only views the string's characters as bytes; nothing is copied, and signatureFile
  // stays alive for the whole call.
  const auto lines = ReadListSignatures(std::span(
      reinterpret_cast<const std::uint8_t*>(signatureFile->data()), signatureFile->size()));
  if (!lines) {
    return ListRefusal{kMsgListNotSigned, std::nullopt, signatureAddress + ": " + lines.Error()};
  }
  const auto verified = VerifyListSignatures(list, lines.Value(), trusted);
  if (!verified) {
    return ListRefusal{
        kMsgListNotSigned, std::nullopt,
        signatureAddress + ": " + std::string(DescribeSignatureRefusal(verified.Error()))};
  }
  return std::nullopt;
}

std::optional<ListRefusal> CheckSignedListContents(const ParsedList& parsed,
                                                   std::uint64_t savedTimestamp, std::int64_t now) {
  // A list without a self entry passes this. All hashes are checked before any size, so an entry
  // that lacks both is reported for its hash.
  if (parsed.list.self && !parsed.list.self->sha256) {
    return ListRefusal{kMsgListWithoutSha256, std::nullopt,
                       "The launcher's own entry (" + Utf16ToUtf8(parsed.list.self->path) +
                           ") has no valid sha256 attribute."};
  }
  for (const File& entry : parsed.files) {
    if (!entry.sha256) {
      return ListRefusal{kMsgListWithoutSha256, std::nullopt,
                         "The entry " + Utf16ToUtf8(entry.path) +
                             " has no valid sha256 attribute (64 hexadecimal digits)."};
    }
  }
  // The size bounds every stream the server sends; a signed list must give it.
  if (parsed.list.self && parsed.list.self->size <= 0) {
    return ListRefusal{kMsgListWithoutSizes, std::nullopt,
                       "The launcher's own entry (" + Utf16ToUtf8(parsed.list.self->path) +
                           ") has no size above 0."};
  }
  for (const File& entry : parsed.files) {
    // The parser reads a missing size attribute as 0, so this refuses an absent size as well as a
    // written 0.
    if (entry.size <= 0) {
      return ListRefusal{kMsgListWithoutSizes, std::nullopt,
                         "The entry " + Utf16ToUtf8(entry.path) +
                             " has no size above 0 (the bytes of its compressed stream)."};
    }
  }
  // Must come before the expiry check: an unreadable attribute leaves `expires` empty, and the
  // list would pass as one that has no expiry.
  if (parsed.list.expiresUnreadable) {
    return ListRefusal{kMsgListExpired, std::nullopt,
                       "The list's expires attribute is not a number of seconds since 1970."};
  }
  // The moment of expiry already counts as expired: with expires 1000, a clock at 999 passes and
  // one at 1000 is refused.
  if (parsed.list.expires && *parsed.list.expires <= now) {
    return ListRefusal{kMsgListExpired, parsed.list.expires,
                       "The list expired at " + IsoUtcTime(*parsed.list.expires) +
                           "; this computer's clock says " + IsoUtcTime(now) +
                           ". The publisher must publish again."};
  }
  // A NaN is never older than the saved timestamp, and an infinity never has a newer list after
  // it: neither orders lists.
  if (!std::isfinite(std::bit_cast<double>(parsed.list.timestamp))) {
    char text[96];
    std::snprintf(text, sizeof text,
                  "The list's timestamp %016llx is no finite number when read as a double.",
                  static_cast<unsigned long long>(parsed.list.timestamp));
    return ListRefusal{kMsgListTimestampNotANumber, std::nullopt, text};
  }
  // The saved timestamp goes in as the "list" argument, so this asks whether the saved one is
  // newer. Equal timestamps pass, which lets the same list be applied again. Saved
  // 4000000000000000 (2.0) against a list with 3ff0000000000000 (1.0) is refused.
  if (IsNewerTimestamp(savedTimestamp, parsed.list.timestamp)) {
    char text[80];
    std::snprintf(text, sizeof text, "The list's timestamp is %016llx; the saved one is %016llx.",
                  static_cast<unsigned long long>(parsed.list.timestamp),
                  static_cast<unsigned long long>(savedTimestamp));
    return ListRefusal{kMsgListRolledBack, std::nullopt, text};
  }
  return std::nullopt;
}

std::string IsoUtcTime(std::int64_t secondsSince1970) {
  const std::time_t time = static_cast<std::time_t>(secondsSince1970);
  std::tm parts{};
  char text[40];
  // gmtime_r fails when the year does not fit its field, and strftime gives 0 when the text does
  // not fit the buffer. Either way the plain number is returned, so the caller still gets a usable
  // text.
  if (::gmtime_r(&time, &parts) == nullptr ||
      std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts) == 0) {
    return std::to_string(secondsSince1970) + " seconds after 1970";
  }
  return text;
}

}  // namespace engine
