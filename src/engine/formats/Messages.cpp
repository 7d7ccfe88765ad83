/*
 * Keeps the message texts behind a lock and looks them up, with built-in English for some.
 * LoadMessages collects a whole block from the string table before Assign takes the exclusive
 * lock, so readers wait only for the swap. Reads return copies, which stay valid after a later
 * Assign.
 */
#include "engine/formats/Messages.h"

#include <cstdint>
#include <mutex>

#include "engine/formats/Text.h"

namespace engine {

ListIndexError::ListIndexError(int index)
    : std::out_of_range("List index out of bounds (" + std::to_string(index) + ")") {}

std::u16string MessageList::operator[](int index) const {
  std::shared_lock lock(mutex_);
  if (index < 0 || static_cast<std::size_t>(index) >= texts_.size()) {
    throw ListIndexError(index);
  }
  return texts_[static_cast<std::size_t>(index)];
}

int MessageList::Count() const {
  std::shared_lock lock(mutex_);
  return static_cast<int>(texts_.size());
}

void MessageList::Assign(std::vector<std::u16string> texts) {
  std::unique_lock lock(mutex_);
  texts_ = std::move(texts);
  // Raised under the lock that guards the texts: a caller that reads the generation first and a
  // text second can hold a text newer than its number, never an older one.
  ++generation_;
}

std::uint64_t MessageList::Generation() const {
  std::shared_lock lock(mutex_);
  return generation_;
}

// The list's own entry wins over the built-in text. Only 11 to 16 have a built-in text; another
// index outside the list ends in ListIndexError.
std::u16string MessageText(const MessageList& list, int index) {
  if (index >= 0 && index < list.Count()) {
    return list[index];
  }
  switch (index) {
    case kMsgListNotSigned:
      return u"The update list is not signed by a trusted key: nothing was changed";
    case kMsgListExpired:
      // The placeholder is returned as it stands; filling in the date is left to the caller.
      return u"The server's update list expired on {date}: nothing was changed";
    case kMsgListRolledBack:
      return u"The server's update list is older than the one already installed: nothing was "
             u"changed";
    case kMsgListWithoutSha256:
      return u"The update list does not give every file's SHA-256 digest: nothing was changed";
    case kMsgListWithoutSizes:
      return u"The update list does not give every file's size: nothing was changed";
    case kMsgListTimestampNotANumber:
      return u"The server's update list has no valid timestamp: nothing was changed";
    default:
      return list[index];  // the list's index error
  }
}

void LoadMessages(MessageList& list, const StringTable& table, int base) {
  std::vector<std::u16string> texts;
  // The counter is an int because a 16-bit one would wrap from 0xFFFF to 0 and never end the loop.
  for (int id = base; id <= 0xFFFF; ++id) {
    auto text = table.Get(static_cast<std::uint16_t>(id));
    // A gap ends the block: with base 100 and the first empty text at 111, the list gets entries 0
    // to 10.
    if (text.empty()) {
      break;
    }
    texts.push_back(std::move(text));
  }
  list.Assign(std::move(texts));
}

std::u16string FaceName(const MessageList& list) {
  const std::u16string spec = list[kMsgFontSpec];
  const auto bar = spec.find(u'|');
  return bar == std::u16string::npos ? spec : spec.substr(bar + 1);
}

std::u16string FontResourceName(const std::u16string& spec) {
  const auto bar = spec.find(u'|');
  // "a|b" gives "a". Without a bar there is no resource name, while FaceName takes the whole text
  // as the face.
  return bar == std::u16string::npos ? std::u16string() : spec.substr(0, bar);
}

std::u16string FontResourceName(const MessageList& list) {
  return FontResourceName(list[kMsgFontSpec]);
}

}  // namespace engine
