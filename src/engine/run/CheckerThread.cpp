#include "engine/run/CheckerThread.h"

#include <sys/stat.h>

#include <algorithm>

#include "engine/formats/DiskPath.h"
#include "engine/run/FileMD5.h"

namespace engine {
namespace {

// The bar moves at most this many times in a check, besides the moves of files that are hashed:
// one event per file of a list of tens of thousands would keep the window busy for nothing.
constexpr std::size_t kMostBarSteps = 1000;

}  // namespace

RunState CheckProgress::At(std::int64_t at) const {
  RunState state = state_;
  state.overall.done = at;
  return state;
}

void CheckProgress::Taken(std::int64_t at) {
  // The call may run after the check has ended: it holds nothing of the check's own.
  window_.Post([view = &view_, state = At(at)] { view->ApplyFields(state); });
}

void CheckProgress::Hashing(std::int64_t at) {
  if (waitsBeforeEachHash_) {
    window_.Sync([this, state = At(at)] { view_.ApplyFields(state); });
  }
}

TCheckerThread::TCheckerThread(ThreadStart start, CheckProgress* checkProgress, std::mutex* lock,
                               std::int32_t* index, std::vector<File>* list, bool full,
                               RunBoxes& boxes, std::filesystem::path clientFolder,
                               std::stop_token runStop, bool sha256Only)
    : TThread(ThreadStart::Suspended),
      fullCheck(full),
      files(list),
      nextIndex(index),
      mutex(lock),
      progress(checkProgress),
      boxes_(boxes),
      clientFolder_(std::move(clientFolder)),
      runStop_(std::move(runStop)),
      sha256Only_(sha256Only) {
  if (start == ThreadStart::Now) {
    Start();
  }
}

TCheckerThread::~TCheckerThread() {
  StopAndWait();
}

void TCheckerThread::Execute() {
  try {
    Check();
  } catch (...) {
    error_ = std::current_exception();
  }
}

void TCheckerThread::Check() {
  for (;;) {
    if (runStop_.stop_requested() || Terminated()) {
      return;
    }
    File* entry = nullptr;
    {
      std::lock_guard lock(*mutex);
      const std::int32_t i = *nextIndex;
      position = i;
      entry = &(*files)[static_cast<std::size_t>(i)];
      if (!entry->end) {
        *nextIndex = i + 1;
      }
      // The end always reaches the bar.
      const std::size_t every = std::max<std::size_t>(1, files->size() / kMostBarSteps);
      if (entry->end || static_cast<std::size_t>(i) % every == 0) {
        progress->Taken(position);
      }
    }
    if (entry->end) {
      return;
    }
    if (NoFileSeen(*entry)) {
      continue;  // no file there: fetched
    }
    const bool hashed = !entry->once && (fullCheck || entry->critical);
    if (entry->seen == SeenOnDisk::PlainFile && !hashed) {
      entry->current = true;  // the folder's own entry said so: no need to ask the disk again
      continue;
    }
    const auto local = ClientPathText(clientFolder_, entry->path);
    struct stat info {};
    if (entry->seen == SeenOnDisk::Unknown &&
        (::stat(local.c_str(), &info) != 0 || S_ISDIR(info.st_mode))) {
      continue;  // no file there: fetched
    }
    if (!hashed) {
      entry->current = true;
      continue;
    }
    progress->Hashing(position);
    if (sha256Only_) {
      Sha256Digest digest{};
      if (entry->sha256 && hasher_.Sha256Of(local, entry->path, digest, boxes_, runStop_) &&
          digest == *entry->sha256) {
        entry->current = true;
      }
      continue;
    }
    Md5Digest digest{};
    if (hasher_.Md5Of(local, entry->path, digest, boxes_, runStop_) && digest == entry->hash) {
      entry->current = true;
    }
  }
}

}  // namespace engine
