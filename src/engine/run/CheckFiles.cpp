// Local verification: the checker pool decides which listed files are current and leaves in the
// list only what must be fetched, closed by the end sentinel.

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/formats/Messages.h"
#include "engine/run/CheckerThread.h"
#include "engine/run/DownloaderThread.h"

namespace engine {

void TDownloaderThread::CheckFiles(bool fullCheck) {
  if (Terminated()) {
    return;
  }
  std::vector<File>& files = *files_;
  MoveCriticalFirst(files);

  EnterPhase(RunPhase::Check);
  ShowStatus(kMsgCheckingFiles);
  fields.SetTotalMax(static_cast<std::int64_t>(files.size())).SetTotalPosition(0);
  ApplyFields();

  std::mutex mutex;
  std::int32_t nextIndex = 0;
  files.push_back(File::EndSentinel());
  const unsigned cpuCount = std::max(1u, std::thread::hardware_concurrency());
  // The checkers report the entry they take on the state as it stands now: the run's own thread
  // only waits for them meanwhile.
  CheckProgress progress(window_, *settings.view, fields);
  std::vector<std::unique_ptr<TCheckerThread>> workers;
  for (unsigned i = 0; i < cpuCount; ++i) {
    workers.push_back(std::make_unique<TCheckerThread>(
        ThreadStart::Now, &progress, &mutex, &nextIndex, &files, fullCheck, boxes_,
        settings.clientFolder, StopToken(), Signed()));
  }
  std::exception_ptr failure;
  while (!workers.empty()) {
    workers.back()->WaitFor();
    if (!failure) {
      failure = workers.back()->Error();
    }
    workers.pop_back();
  }
  if (failure) {
    std::rethrow_exception(failure);
  }
  if (Terminated()) {
    return;  // the pool stopped part-way: its marks say nothing
  }
  fields.SetTotalPosition(static_cast<std::int64_t>(files.size()) - 1);  // the end, as shown

  totalSize = 0;
  std::vector<File> remaining;
  for (auto& entry : files) {
    if (!entry.current && !entry.end) {
      totalSize += entry.size;
      remaining.push_back(std::move(entry));
    }
  }
  files = std::move(remaining);
  if (!files.empty()) {
    files.push_back(File::EndSentinel());
  }
  ClearStatus();
  ApplyFields();
}

}  // namespace engine
