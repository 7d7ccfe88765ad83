#pragma once

namespace headless {

// One update run in the terminal, with the launcher's embedded settings. Returns the process's
// exit code: 0 when the run ended with "You may start the game" or "All files are up to date",
// 1 otherwise (a failure, or a stop by Ctrl-C or SIGTERM). A launcher that a self-replacement
// started never replaces itself again.
int RunHeadless(bool fullCheck, bool startedBySelfReplacement);

}  // namespace headless
