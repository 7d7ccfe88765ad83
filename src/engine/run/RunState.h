#pragma once
// Where an update run stands, as one value. The run hands a copy to its front end at every apply
// (RunView::ApplyFields); the window, the terminal lines, the progress bar, the JSON view and the
// tests each render it their own way. The run decides what happens, never how it looks: the
// status is a message number and its argument, progress is counted in bytes and files, and the
// texts are made where they are shown (RunStateText.h), in the front end's current language.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/formats/Messages.h"
#include "engine/run/RunProblem.h"

namespace engine {

// The stretch of the run that the bars and the status belong to.
enum class RunPhase {
  None,       // no run has reported yet
  List,       // the update list (files.xml) arrives
  Signature,  // the list's signature file arrives (a launcher that trusts keys)
  Self,       // the launcher's own new version arrives
  Check,      // the files on the disk are compared with the list
  Download,   // files arrive
  Done,       // the run has taken its end steps
};

// How a run ended.
enum class RunOutcome {
  Running,    // not ended yet
  Succeeded,  // the client is up to date ("You may start the game", "All files are up to date")
  Failed,     // anything else that ended the run
  Stopped,    // asked to stop (window closed, Ctrl-C) before it ended
  Replaced,   // the launcher was replaced and the new one started in its place
};

// The status line. `tag` follows the status label's Tag rule: n shows message n, -n message n
// followed by `argument` (the path of the file that arrives), 0 no message. `shown` is the message
// whose text the line shows now, by the same rule; it differs from `tag` where the run cleared
// the line (0: an empty line, while `tag` keeps the message before it, which a re-render in
// another language shows again) and while a failure's box is up (the tag says 3 before the text
// does).
struct StatusLine {
  std::int32_t tag = kMsgCheckingFiles;
  std::int32_t shown = kMsgCheckingFiles;
  std::u16string argument;

  bool operator==(const StatusLine&) const = default;
};

// A count of something done out of a total: bytes, or files.
struct Count {
  std::int64_t done = 0;
  std::int64_t total = 0;

  bool operator==(const Count&) const = default;
};

struct RunState {
  RunPhase phase = RunPhase::None;
  StatusLine status;
  // The file bar: the compressed bytes of the file that arrives.
  Count file{0, 100};
  // The total bar: the bytes of the phase's transfers (list, self, download), or in the check
  // phase the list's entries taken so far.
  Count overall{0, 100};
  // The bytes the download label speaks of, once the phase's first bytes arrived (none: the label
  // is empty). They are the total bar's bytes, except that the label does not count a transfer's
  // announced length before its bytes come.
  std::optional<Count> bytes;
  // Files fetched of those to fetch, in the download phase.
  Count files;
  // Bytes a second, once measured in this transfer (none: the speed label is empty).
  std::optional<double> rate;
  // The download and speed labels are shown (only while something arrives).
  bool progressShown = true;
  // The taskbar button shows the total bar's progress (the download phase).
  bool taskbarProgress = false;
  // The start and full-check buttons may be pressed (only before and after a run).
  bool buttonsEnabled = false;
  RunOutcome outcome = RunOutcome::Running;
  // The first problem that failed the run, once there is one.
  std::optional<RunProblem> problem;

  bool operator==(const RunState&) const = default;
};

}  // namespace engine
