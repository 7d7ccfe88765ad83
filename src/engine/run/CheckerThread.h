#pragma once
// One worker of the checker pool: takes entries of the shared list one at a time under the
// pool's lock and marks those whose local file is current. It ends at the end sentinel, or as
// soon as the run that started the pool is asked to stop.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <mutex>
#include <stop_token>
#include <vector>

#include "engine/formats/Controls.h"
#include "engine/formats/UpdateList.h"
#include "engine/run/RunBoxes.h"
#include "engine/run/Thread.h"
#include "engine/run/WindowCalls.h"

namespace engine {

class TCheckerThread : public TThread {
 public:
  TCheckerThread(bool createSuspended, ProgressBar* progressBar, std::mutex* mutex,
                 std::int32_t* nextIndex, std::vector<File>* files, bool fullCheck,
                 WindowCalls& window, RunBoxes& boxes, std::filesystem::path clientFolder,
                 std::stop_token runStop, bool sha256Only = false);
  ~TCheckerThread() override;

  // An error that ended this worker early, for the pool to raise once all have ended.
  std::exception_ptr Error() const { return error_; }

 protected:
  void Execute() override;

 private:
  void Check();

  // On the user-interface thread: the total bar shows the index of the entry taken last.
  void UpdateProgress(std::int64_t at) { progressBar->SetPosition(at); }

  bool fullCheck;
  std::vector<File>* files;
  std::int32_t* nextIndex;
  std::mutex* mutex;
  ProgressBar* progressBar;
  std::int64_t position = 0;
  WindowCalls& window_;
  RunBoxes& boxes_;
  std::filesystem::path clientFolder_;
  std::stop_token runStop_;
  // A launcher that checks signatures compares each file's SHA-256 instead of its MD5.
  bool sha256Only_ = false;
  std::exception_ptr error_;
};

}  // namespace engine
