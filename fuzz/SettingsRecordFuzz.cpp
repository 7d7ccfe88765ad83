// The settings record decoder against any bytes: it never reads outside them, and what it
// decodes encodes back to exactly the bytes it consumed.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/formats/SettingsRecord.h"

namespace {

// The longest record there is: six counts of 65,535 UTF-16 units. Bytes after the sixth field
// are ignored, so longer inputs test nothing new.
constexpr std::size_t kMaxRecordBytes = 6 * (2 + 2 * 0xFFFF);

bool SameRecord(const engine::SettingsRecord& a, const engine::SettingsRecord& b) {
  return a.reserved == b.reserved && a.baseUrl == b.baseUrl && a.shortcutName == b.shortcutName &&
         a.noShortcut == b.noShortcut && a.backup == b.backup && a.gamePath == b.gamePath;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxRecordBytes) {
    return -1;  // not added to the corpus
  }
  const std::span<const std::uint8_t> stored(data, size);
  const auto record = engine::DecodeSettingsRecord(stored);
  if (!record) {
    return 0;
  }
  // Scrambling is a byte-by-byte XOR and the layout has no slack: the encoding of the record is
  // the prefix of the input that the decoder read, and it decodes to the same record.
  const auto encoded = engine::EncodeSettingsRecord(*record);
  if (encoded.size() > size || !std::equal(encoded.begin(), encoded.end(), data)) {
    std::abort();
  }
  const auto again = engine::DecodeSettingsRecord(encoded);
  if (!again || !SameRecord(*again, *record)) {
    std::abort();
  }
  return 0;
}
