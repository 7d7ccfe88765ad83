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

TCheckerThread::TCheckerThread(bool createSuspended, ProgressBar* bar, std::mutex* lock,
                               std::int32_t* index, std::vector<File>* list, bool full,
                               WindowCalls& window, RunBoxes& boxes,
                               std::filesystem::path clientFolder, std::stop_token runStop,
                               bool sha256Only)
    : TThread(true),
      fullCheck(full),
      files(list),
      nextIndex(index),
      mutex(lock),
      progressBar(bar),
      window_(window),
      boxes_(boxes),
      clientFolder_(std::move(clientFolder)),
      runStop_(std::move(runStop)),
      sha256Only_(sha256Only) {
  if (!createSuspended) {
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
      // The bar update carries the position it was queued with, so it never reads this worker
      // after the pool has destroyed it. The end always reaches the bar.
      const std::size_t every = std::max<std::size_t>(1, files->size() / kMostBarSteps);
      if (entry->end || static_cast<std::size_t>(i) % every == 0) {
        window_.Post([at = position, bar = progressBar] { bar->SetPosition(at); });
      }
    }
    if (entry->end) {
      return;
    }
    const std::filesystem::path local = ClientPath(clientFolder_, entry->path);
    struct stat info {};
    if (::stat(local.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
      continue;  // no file there: fetched
    }
    if (entry->once || (!fullCheck && !entry->critical)) {
      entry->current = true;
      continue;
    }
    window_.Sync([this, at = position] { UpdateProgress(at); });
    if (sha256Only_) {
      Sha256Digest digest{};
      if (entry->sha256 && FileSha256(local, entry->path, digest, boxes_, runStop_) &&
          digest == *entry->sha256) {
        entry->current = true;
      }
      continue;
    }
    Md5Digest digest{};
    if (FileMD5(local, entry->path, digest, boxes_, runStop_) && digest == entry->hash) {
      entry->current = true;
    }
  }
}

}  // namespace engine
