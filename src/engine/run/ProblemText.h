#pragma once
// A run's problem as the box the launcher shows for it: its own words and captions, in the
// language of `messages` where the string table has them, the technical reason as the details.
// Every front end shows problems through this.

#include <string>

#include "engine/formats/Dialogs.h"
#include "engine/formats/Messages.h"
#include "engine/run/RunProblem.h"

namespace engine {

struct ProblemBox {
  std::u16string text;
  std::u16string caption;
  DialogIcon icon = DialogIcon::Error;
  std::u16string details;
};

// `applicationTitle` is the caption of the standard error report (the product's name).
ProblemBox BoxFor(const RunProblem& problem, const MessageList& messages,
                  const std::u16string& applicationTitle);

// The box, through a front end's dialogs.
void ShowProblem(Dialogs& dialogs, const RunProblem& problem, const MessageList& messages,
                 const std::u16string& applicationTitle);
// Only into the support log: a problem held back so that one box speaks for several.
void RecordProblem(Dialogs& dialogs, const RunProblem& problem, const MessageList& messages,
                   const std::u16string& applicationTitle);

}  // namespace engine
