/*
 * Compares listed files with the disk on a worker thread that shares its list, index and mutex
 * through pointers. It takes an entry under the lock and examines it outside. Size -1 marks a file
 * that needs no fetching; one that is missing or differs keeps its size. The list must end with an
 * entry of size -1, which stops the loop.
 */
#include "engine/CheckerThread.h"

#include <sys/stat.h>

#include "engine/DiskPath.h"
#include "engine/FileMD5.h"

namespace engine {

TCheckerThread::TCheckerThread(bool createSuspended, ProgressBar* bar, std::mutex* lock,
                               std::int32_t* index, std::vector<File>* list, bool full,
                               UiThread& ui)
    : TThread(true),
      fullCheck(full),
      files(list),
      nextIndex(index),
      mutex(lock),
      progressBar(bar),
      ui_(ui) {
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
    File* entry = nullptr;
    {
      std::lock_guard lock(*mutex);
      const std::int32_t i = *nextIndex;
      position = i;
      entry = &(*files)[static_cast<std::size_t>(i)];
      // The index never moves past the closing entry, so every worker that shares it stops there
      // too.
      if (entry->size != -1) {
        *nextIndex = i + 1;
      }
      // The bar update carries the position it was queued with, so it never reads this worker
      // after the pool has destroyed it.
      ui_.Queue([at = position, bar = progressBar] { bar->SetPosition(at); });
    }
    if (entry->size == -1) {
      return;
    }
    struct stat info {};
    if (::stat(DiskPath(entry->path).c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
      continue;  // no file there: fetched
    }
    if (entry->once || (!fullCheck && !entry->critical)) {
      entry->size = -1;
      continue;
    }
    ui_.Synchronize([this, at = position] { UpdateProgress(at); });
    Md5Digest digest{};
    // A file that cannot be read counts like one with a wrong digest.
    if (FileMD5(entry->path, digest) && digest == entry->hash) {
      entry->size = -1;
    }
  }
}

}  // namespace engine
