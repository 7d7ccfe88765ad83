#pragma once
// The texts a front end shows for a run's state: the status line in the language of `messages`,
// and the download and speed labels. Every front end renders them alike.

#include <cstdint>
#include <string>

#include "engine/formats/Messages.h"
#include "engine/run/RunState.h"

namespace engine {

// The status text of `message` by the Tag rule (n: entry n; -n: entry n followed by `argument`;
// 0: empty). An entry missing from the list reads as empty: the run raised the list's index error
// already when it showed the message.
std::u16string StatusText(const MessageList& messages, std::int32_t message,
                          const std::u16string& argument);
// The text the status line shows now.
inline std::u16string StatusText(const MessageList& messages, const StatusLine& status) {
  return StatusText(messages, status.shown, status.argument);
}

// "0.1 MB of 1.2 MB" while the list arrives, "12 MB of 345 MB (3%)" while files do; empty until
// the phase's first bytes.
std::u16string DownloadCaption(const RunState& state);
// "2.3 MB/s", or empty before the transfer's speed was measured.
std::u16string SpeedCaption(const RunState& state);

}  // namespace engine
