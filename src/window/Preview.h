#pragma once
// What the preview of a skin shows (launcher --preview): the window as it looks while it
// downloads, with the skin's own status texts in turn, so that an operator sees each of them in
// its place and face before players do.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/formats/StringTable.h"

namespace window {

// One status line of the preview, in the face of its language.
struct PreviewStatus {
  std::u16string caption;
  std::u16string face;  // empty: the labels keep theirs
};

// The line that tells an operator that the window is a preview.
inline constexpr char16_t kPreviewNotice[] = u"Preview: no update, the server is not asked";
// A download shows the file's path after "Downloading ": the preview shows this one.
inline constexpr char16_t kPreviewSamplePath[] = u"data/textures/landscape-quillmoor.pak";
// How long each status line stays.
inline constexpr std::chrono::milliseconds kPreviewStatusInterval{2000};

// The status lines in turn: the notice, then the status messages (entries 1 to 10) of each
// language of the table, the first language first.
std::vector<PreviewStatus> PreviewStatuses(const engine::StringTable& table);

// The sample download that the preview's bars show.
struct PreviewDownload {
  std::int64_t fileSize = 48'000'000;        // the current file
  std::int64_t fileReceived = 28'800'000;    // 60% of it
  std::int64_t totalSize = 345'000'000;      // the whole update
  std::int64_t totalReceived = 120'750'000;  // 35% of it
  std::chrono::seconds elapsed{50};          // since the download began
};

// The download and speed labels' texts for the bars as they stand, as a download shows them:
// the received part of the whole update, and the rate at which it came.
struct PreviewFigures {
  std::u16string download;
  std::u16string speed;
};
PreviewFigures FiguresForBars(std::int64_t totalReceived, std::int64_t totalSize,
                              std::chrono::seconds elapsed);

}  // namespace window
