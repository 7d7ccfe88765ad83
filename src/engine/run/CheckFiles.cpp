/*
 * Runs a pool of checkers over the list and reduces it to the entries they did not mark current.
 * The workers share the list, one index and one mutex, all owned by the caller or this function,
 * so it joins every worker before it returns or rethrows. Only then are the marks read and the
 * sizes added up.
 */
#include "engine/run/CheckFiles.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/formats/ListOrder.h"
#include "engine/formats/Messages.h"
#include "engine/run/CheckerThread.h"

namespace engine {

std::optional<std::int64_t> CheckFiles(std::vector<File>& files, const CheckRequest& request,
                                       RunReport& report, std::stop_token stop) {
  if (stop.stop_requested()) {
    return std::nullopt;
  }
  MoveCriticalFirst(files);

  report.EnterPhase(RunPhase::Check);
  report.ShowStatus(kMsgCheckingFiles);
  report.fields.SetTotalMax(static_cast<std::int64_t>(files.size())).SetTotalPosition(0);
  report.ApplyFields();

  std::mutex mutex;
  std::int32_t nextIndex = 0;
  // Added before a worker starts, since growing the vector later would invalidate the entries they
  // point to. The index never moves past it, so each worker can meet it.
  files.push_back(File::EndSentinel());
  const unsigned cpuCount = std::max(1u, std::thread::hardware_concurrency());
  // The checkers report the entry they take on the state as it stands now: the run's own thread
  // only waits for them meanwhile.
  CheckProgress progress(report.Window(), report.View(), report.fields);
  std::vector<std::unique_ptr<TCheckerThread>> workers;
  for (unsigned i = 0; i < cpuCount; ++i) {
    workers.push_back(std::make_unique<TCheckerThread>(
        ThreadStart::Now, &progress, &mutex, &nextIndex, &files, request.fullCheck, report.Boxes(),
        request.clientFolder, stop, request.sha256Only));
  }
  std::exception_ptr failure;
  while (!workers.empty()) {
    workers.back()->WaitFor();
    // The first error found is kept, and the loop still joins the rest.
    if (!failure) {
      failure = workers.back()->Error();
    }
    workers.pop_back();
  }
  if (failure) {
    std::rethrow_exception(failure);
  }
  if (stop.stop_requested()) {
    return std::nullopt;  // the pool stopped part-way: its marks say nothing
  }
  report.fields.SetTotalPosition(static_cast<std::int64_t>(files.size()) - 1);  // as shown

  std::int64_t totalSize = 0;
  std::vector<File> remaining;
  for (auto& entry : files) {
    if (!entry.current && !entry.end) {
      totalSize += entry.size;
      remaining.push_back(std::move(entry));
    }
  }
  files = std::move(remaining);
  // Of entries of 100, 200 and 300 bytes with the second current, two and a new sentinel remain,
  // and 400 is returned. With none left, no sentinel is added.
  if (!files.empty()) {
    files.push_back(File::EndSentinel());
  }
  report.ClearStatus();
  report.ApplyFields();
  return totalSize;
}

}  // namespace engine
