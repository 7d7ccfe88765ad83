/*
 * Refuses a parsed list at the first entry whose path or hash cannot be used. ReadUpdateList
 * passes a parse error straight on and gives a parsed list to CheckUpdateList, which puts the self
 * entry, then the files, through UnsafePathReason. A finding becomes a Malformed error, so callers
 * meet both refusals in one form. The checks look at text and flags alone, not at the disk.
 */
#include "engine/formats/UpdateListSafety.h"

namespace engine {
namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::optional<std::u16string> UnsafePathReason(const std::u16string& path) {
  if (path.empty()) {
    return u"the path is empty";
  }
  for (char16_t c : path) {
    if (c < 0x20 || c == 0x7F) {
      return u"the path holds a control character";
    }
    // A colon names a drive ("C:x") or, on Windows, an alternate data stream.
    if (c == u':') {
      return u"the path names a drive or a stream";
    }
  }
  const std::u16string_view text = path;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find_first_of(u"\\/", start);
    const std::u16string_view segment = text.substr(
        start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
    if (segment.empty()) {
      return start == 0 ? u"the path is absolute" : u"the path has an empty folder name";
    }
    // Whole segments are compared: "a\..\b" is refused, while "a..b" passes.
    if (segment == u"." || segment == u"..") {
      return u"the path holds \".\" or \"..\"";
    }
    if (end == std::u16string_view::npos) {
      return std::nullopt;
    }
    // At most the text's size, which substr still accepts. For "a\" the start becomes 2, the next
    // segment is empty, and the path is refused for its trailing separator.
    start = end + 1;
  }
}

std::optional<UnsafeEntry> CheckUpdateList(const UpdateList& list, const std::vector<File>& files) {
  if (list.self) {
    if (auto reason = UnsafePathReason(list.self->path)) {
      return UnsafeEntry{list.self->path, *reason};
    }
    // The launcher compares its digest with the whole text: anything but exactly 32 digits
    // would never match, and every start would fetch and start the launcher again.
    const std::string& hash = list.self->hash;
    // The size is settled first, so the loop never indexes past a shorter text.
    bool valid = hash.size() == 32;
    for (std::size_t i = 0; valid && i < 32; ++i) {
      valid = IsHexDigit(hash[i]);
    }
    if (!valid) {
      return UnsafeEntry{list.self->path, u"the hash is not 32 hexadecimal digits"};
    }
  }
  for (const File& file : files) {
    if (auto reason = UnsafePathReason(file.path)) {
      return UnsafeEntry{file.path, *reason};
    }
    if (!file.hashValid) {
      return UnsafeEntry{file.path, u"the hash is not 32 hexadecimal digits"};
    }
  }
  return std::nullopt;
}

ListResult ReadUpdateList(std::string body, std::vector<std::u16string>* tooLong) {
  ListResult parsed = ParseUpdateList(std::move(body), tooLong);
  if (!parsed) {
    return parsed;
  }
  if (const auto unsafe = CheckUpdateList(parsed->list, parsed->files)) {
    return MakeUnexpected(
        ListError{ListError::Kind::Malformed, unsafe->path + u": " + unsafe->reason});
  }
  return parsed;
}

}  // namespace engine
