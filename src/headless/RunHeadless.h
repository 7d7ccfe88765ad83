#pragma once

namespace headless {

// One update run in the terminal, with the launcher's embedded settings. Returns the process's
// exit code: 0 when the run ended with "You may start the game" or "All files are up to date",
// 1 otherwise.
int RunHeadless(bool fullCheck);

}  // namespace headless
