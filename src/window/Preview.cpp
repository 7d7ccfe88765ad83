/*
 * Builds the texts of a skin preview from the string table and from byte counts, keeping no state
 * between calls. The status lines start with the notice, whose face is filled in once the first
 * language block has been read.
 */
#include "window/Preview.h"

#include "engine/formats/Messages.h"
#include "engine/formats/ProgressText.h"
#include "engine/formats/Text.h"

namespace window {

std::vector<PreviewStatus> PreviewStatuses(const engine::StringTable& table) {
  std::vector<PreviewStatus> statuses;
  statuses.push_back({kPreviewNotice, {}});
  // Every language block, as the fonts are registered: up to the first without a font entry.
  for (int base = 0; base <= 0xFFFF; base += 100) {
    engine::MessageList messages;
    engine::LoadMessages(messages, table, base);
    if (messages.Count() == 0) {
      break;
    }
    const std::u16string face = engine::FaceName(messages);
    if (statuses.size() == 1) {
      statuses.front().face = face;  // the notice in the first language's face
    }
    // The bound on Count lets a block that is too short for all the status messages still give
    // those it has.
    for (int entry = engine::kMsgCheckingFiles;
         entry <= engine::kMsgLoading && entry < messages.Count(); ++entry) {
      std::u16string caption = messages[entry];
      if (entry == engine::kMsgDownloading) {
        caption += kPreviewSamplePath;
      }
      statuses.push_back({std::move(caption), face});
    }
  }
  return statuses;
}

PreviewFigures FiguresForBars(std::int64_t totalReceived, std::int64_t totalSize,
                              std::chrono::seconds elapsed) {
  // Under one second counts as one, so nothing divides by zero; 120,750,000 received in 50 seconds
  // gives a rate of 2,415,000.
  const double seconds = elapsed.count() > 0 ? static_cast<double>(elapsed.count()) : 1.0;
  return {engine::Utf8ToUtf16(engine::DownloadText(totalReceived, totalSize)),
          engine::Utf8ToUtf16(engine::FormatRate(static_cast<double>(totalReceived) / seconds))};
}

}  // namespace window
