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

#include "engine/formats/UpdateList.h"
#include "engine/run/FileMD5.h"
#include "engine/run/RunBoxes.h"
#include "engine/run/RunState.h"
#include "engine/run/RunView.h"
#include "engine/run/Thread.h"
#include "engine/run/WindowCalls.h"

namespace engine {

// How the checkers show where the check stands: the run's state as the check began, with the
// total bar at the entry taken last. Any checker may call it.
class CheckProgress {
 public:
  CheckProgress(WindowCalls& window, RunView& view, const RunState& state)
      : window_(window),
        view_(view),
        state_(state),
        waitsBeforeEachHash_(view.WaitsBeforeEachHash()) {}
  // Entry `at` was taken: handed over without waiting.
  void Taken(std::int64_t at);
  // Entry `at` is about to be hashed: waits until the front end has applied it, where the front
  // end asks for that.
  void Hashing(std::int64_t at);

 private:
  RunState At(std::int64_t at) const;

  WindowCalls& window_;
  RunView& view_;
  const RunState state_;
  const bool waitsBeforeEachHash_;
};

class TCheckerThread : public TThread {
 public:
  TCheckerThread(ThreadStart start, CheckProgress* progress, std::mutex* mutex,
                 std::int32_t* nextIndex, std::vector<File>* files, bool fullCheck, RunBoxes& boxes,
                 std::filesystem::path clientFolder, std::stop_token runStop,
                 bool sha256Only = false);
  ~TCheckerThread() override;

  // An error that ended this worker early, for the pool to raise once all have ended.
  std::exception_ptr Error() const { return error_; }

 protected:
  void Execute() override;

 private:
  void Check();

  bool fullCheck;
  std::vector<File>* files;
  std::int32_t* nextIndex;
  std::mutex* mutex;
  CheckProgress* progress;
  std::int64_t position = 0;
  RunBoxes& boxes_;
  std::filesystem::path clientFolder_;
  std::stop_token runStop_;
  // A launcher that checks signatures compares each file's SHA-256 instead of its MD5.
  bool sha256Only_ = false;
  std::exception_ptr error_;
  FileHasher hasher_;
};

}  // namespace engine
