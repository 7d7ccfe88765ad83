#pragma once
// Status messages: the current language's block of the string table.
//
// Language blocks start at multiples of 100 (0 English, 100 Portuguese). Entry 0 of a block is
// the font specification "resource|face"; entries 1 to 10 are the status messages.
//
// The update run reads the list from its worker thread while the user may switch the language.
// LoadMessages therefore swaps a complete block in under an exclusive lock and every read takes
// a shared lock: a reader sees the old block or the new one, never a mix, and the switch never
// waits for a run. Generation() lets the window tell that the language changed after a text was
// taken from the list.

#include <cstdint>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/formats/StringTable.h"

namespace engine {

// Message numbers the update run shows.
enum Message : int {
  kMsgFontSpec = 0,
  kMsgCheckingFiles = 1,
  kMsgChecking = 2,
  kMsgCouldNotUpdate = 3,
  kMsgDownloading = 4,
  kMsgExtracting = 5,
  kMsgMayStart = 6,
  kMsgUpToDate = 7,
  kMsgDownloadingList = 8,
  kMsgUpdateFailed = 9,
  kMsgLoading = 10,
  // Refusals of a launcher that checks signatures. A table an operator replaced before these
  // existed lacks them: MessageText falls back to the built-in English text.
  kMsgListNotSigned = 11,
  kMsgListExpired = 12,  // "{date}" stands for the expiry
  kMsgListRolledBack = 13,
  kMsgListWithoutSha256 = 14,
  kMsgListWithoutSizes = 15,
  kMsgListTimestampNotANumber = 16,
};

inline constexpr int kEnglishBase = 0;
inline constexpr int kPortugueseBase = 100;

// The list's index error, raised for an index outside the list.
class ListIndexError : public std::out_of_range {
 public:
  explicit ListIndexError(int index);
};

class MessageList {
 public:
  // Entry k; ListIndexError when k is outside the list.
  std::u16string operator[](int index) const;
  int Count() const;
  // Replaces the whole list at once.
  void Assign(std::vector<std::u16string> texts);
  // Counts every Assign, so that a text taken earlier can be recognised as stale.
  std::uint64_t Generation() const;

 private:
  mutable std::shared_mutex mutex_;
  std::vector<std::u16string> texts_;
  std::uint64_t generation_ = 0;
};

// Entry `index` of the list, or for a message that came after the first ten and is missing from
// the list, the built-in English text.
std::u16string MessageText(const MessageList& list, int index);

// Fills the list with the texts of ids base, base + 1, ... up to the first empty one.
void LoadMessages(MessageList& list, const StringTable& table, int base);

// Entry 0 after its first "|" (all of entry 0 when it holds none).
std::u16string FaceName(const MessageList& list);
// Entry 0 before its first "|" (empty when it holds none): the font resource's name.
std::u16string FontResourceName(const MessageList& list);
// The same for a font specification "resource|face" itself.
std::u16string FontResourceName(const std::u16string& spec);

}  // namespace engine
