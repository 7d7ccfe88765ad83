/*
 * Redraws the status from the label's Tag, then sets the face of all three labels.
 */
#include "window/RenderStatus.h"

#include <cstdint>

namespace window {

void RenderStatus(TLabel& status, TLabel& download, TLabel& speed, const engine::MessageList& list,
                  const std::u16string& trailing) {
  const std::int32_t tag = status.Tag();
  if (tag == 0) {
    return;
  }
  if (tag > 0) {
    status.SetCaption(list[tag]);
  } else {
    if (tag == INT32_MIN) {
      throw engine::ListIndexError(tag);  // -tag would not fit
    }
    // Tag -3 shows entry 3 followed by the trailing text; a failed lookup throws before any label
    // has changed.
    status.SetCaption(list[-tag] + trailing);
  }
  const std::u16string face = engine::FaceName(list);
  status.SetFontName(face);
  download.SetFontName(face);
  speed.SetFontName(face);
}

}  // namespace window
