/*
 * Both steps turn a finding into a RunProblem and show it through the report, but differ in what
 * follows. Too little disk room fails the run, and the caller gets false. An overlong name only
 * brings a box, and the run can go on with the cut text.
 */
#include "engine/run/PhaseSteps.h"

#include "engine/formats/Text.h"
#include "engine/run/DiskRoom.h"

namespace engine {

bool RoomOnDisks(const std::vector<File>& entries, const std::filesystem::path& clientFolder,
                 std::uint64_t reserveBytes, RunReport& report) {
  const auto shortfall = FindDiskShortfall(entries, clientFolder, reserveBytes);
  if (!shortfall) {
    return true;
  }
  RunProblem problem;
  problem.kind = RunProblem::Kind::DiskTooSmall;
  problem.path = Utf8ToUtf16(shortfall->folder.string());
  problem.figures = {shortfall->needed, shortfall->free, shortfall->reserve, true};
  // The details give exact bytes, where the box text rounds to megabytes.
  problem.detail =
      Utf8ToUtf16(shortfall->folder.string() + ": " + std::to_string(shortfall->free) +
                  " bytes free, " + std::to_string(shortfall->reserve) + " bytes kept free, " +
                  std::to_string(shortfall->needed) +
                  " bytes needed by the files to fetch (the list's decoded sizes); nothing was "
                  "fetched.");
  report.Box(problem);
  report.ReportFailedRun();
  return false;
}

std::string RequestName(const std::u16string& path, RunReport& report) {
  auto name = ToUtf8(path);
  if (name.tooLong) {
    RunProblem problem;
    problem.kind = RunProblem::Kind::NameTooLong;
    problem.message = path;
    report.Box(problem);
  }
  // Returned whether or not it was cut; the box above carries the full path.
  return std::move(name.text);
}

}  // namespace engine
