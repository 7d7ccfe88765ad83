#pragma once
// A language change shows the status again in the new language: the message the status label's
// Tag records (nothing for Tag 0, entry Tag for a positive Tag, entry -Tag followed by `trailing`
// for a negative one), and the three labels take the new language's face.

#include <string>

#include "engine/formats/Messages.h"
#include "window/TLabel.h"

namespace window {

// ListIndexError for a Tag whose entry the list does not hold.
void RenderStatus(TLabel& status, TLabel& download, TLabel& speed, const engine::MessageList& list,
                  const std::u16string& trailing);

}  // namespace window
