/*
 * Renders parts of a run's state as label text, with an empty string where there is nothing to
 * show.
 */
#include "engine/run/RunStateText.h"

#include "engine/formats/ProgressText.h"
#include "engine/formats/Text.h"

namespace engine {

std::u16string StatusText(const MessageList& messages, std::int32_t message,
                          const std::u16string& argument) {
  // INT32_MIN has no positive counterpart, so negating it below would overflow.
  if (message == 0 || message == INT32_MIN) {
    return {};
  }
  const int index = message < 0 ? -message : message;
  if (index >= messages.Count()) {
    return {};
  }
  // With -5 this is entry 5 followed by the argument; with 5 the argument is ignored.
  return message < 0 ? messages[index] + argument : messages[index];
}

std::u16string DownloadCaption(const RunState& state) {
  if (!state.bytes) {
    return {};
  }
  const bool list = state.phase == RunPhase::List || state.phase == RunPhase::Signature;
  return Utf8ToUtf16(list ? ListDownloadText(state.bytes->done, state.bytes->total)
                          : DownloadText(state.bytes->done, state.bytes->total));
}

std::u16string SpeedCaption(const RunState& state) {
  return state.rate ? Utf8ToUtf16(FormatRate(*state.rate)) : std::u16string();
}

}  // namespace engine
