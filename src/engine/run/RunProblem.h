#pragma once
// What went wrong in a run, as a value: the kind of failure and what it concerns. The run reports
// problems; its front end turns each into the box the launcher has always shown (ProblemText.h),
// a line in the terminal, or a JSON event. `detail` is the technical reason behind it (the
// address, the HTTP status, the system's or libcurl's words), shown as a box's details.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct RunProblem {
  enum class Kind {
    FailedTransfer,       // a request failed: `path` is the entry it was for (empty for the list)
    DigestMismatch,       // a file arrived with another digest than the list's: `path`
    FileFailed,           // a file or folder could not be made, written or read: `path`, `code`
    DecoderFailed,        // a stream is damaged: `path` shows what is known of it, `code`
    DiskTooSmall,         // before anything is fetched: `path` names the disk's folder, `figures`
    DiskFull,             // while a file is written: `path`, `figures`
    ListMalformed,        // the list is no valid update list: `message` is the parser's
    ListRefused,          // a launcher that trusts keys refuses the list: `code` is the message
                          // number, `message` the date it expired (empty: none)
    ErrorReport,          // the standard error report: `message` (a list without a timestamp,
                          // an error that stopped the run)
    ReplacedAgain,        // just replaced, the launcher still has another digest: `message` is
                          // the list's
    GameFolderNotMade,    // the game program's folder could not be created
    NameTooLong,          // a text longer than the launcher takes was cut: `message` is the text
    AddressWithoutSlash,  // the settings' base address does not end with "/": no run can start
    FailedCheck,          // a consistency check failed: `message` is its expression, `path` the
                          // unit and `code` the line; the program ends after the report
  };

  // Disk space, in bytes.
  struct Figures {
    std::uint64_t needed = 0;
    std::uint64_t free = 0;
    std::uint64_t reserve = 0;
    bool neededKnown = true;  // false: at least `needed` (the file's full size is not known)

    bool operator==(const Figures&) const = default;
  };

  Kind kind = Kind::ErrorReport;
  std::u16string path;
  std::string address;  // what was asked of the server, when anything was
  std::u16string detail;
  std::u16string message;
  std::int64_t code = 0;
  Figures figures;
  // Further problems of the same kind, held back so that one box speaks for them all
  // (RunBoxes): their paths.
  std::vector<std::u16string> morePaths;

  bool operator==(const RunProblem&) const = default;
};

}  // namespace engine
