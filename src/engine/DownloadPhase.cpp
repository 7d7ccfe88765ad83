// The download phase: large files by a request each, then the rest in batches to download.php
// cut by the batch budget, with one repeat of a batch that met a non-bzip2 answer.

#include <cerrno>
#include <filesystem>

#include "engine/Dialogs.h"
#include "engine/DiskPath.h"
#include "engine/DownloaderThread.h"
#include "engine/Messages.h"
#include "engine/Requests.h"
#include "engine/Text.h"

namespace engine {

bool TDownloaderThread::DownloadFiles() {
  std::vector<File>& files = *files_;
  CreateTargetFolders();
  if (files.empty()) {
    ShowStatus(kMsgUpToDate);
    Apply();
    return true;
  }

  // The game executable's folder, with every missing parent.
  const auto cut = settings.gamePath.find_last_of(u"\\/:");
  if (cut != std::u16string::npos) {
    std::error_code error;
    std::filesystem::create_directories(
        std::filesystem::current_path() / DiskPath(settings.gamePath.substr(0, cut + 1)), error);
    if (error) {
      ShowMessageBox(u"Nie utworzono dla run_custom", u"", DialogIcon::Error);
    }
  }
  SetTaskbarState(Taskbar::State::Normal);

  current = 0;
  received = 0;
  fields.SetTotalPosition(0).SetTotalMax(totalSize);
  Apply();
  lastTick = Tick();

  auto fail = [&] {
    AbandonTarget();
    if (!Terminated()) {
      ReportFailedTransfer();
    }
    return false;
  };

  // Large files, one request each. A request that ends without its whole stream is a failed
  // transfer too, or the same file would be asked for without end.
  while (files[current].size > kLargeFileSize) {
    const std::size_t requested = current;
    url = LargeFileUrl(Utf16ToUtf8(settings.baseUrl), ToUtf8(files[current].path));
    CURL* handle = curl_easy_init();
    if (handle == nullptr) {
      return fail();
    }
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &TDownloaderThread::StreamWriteCallback);
    SetCommonOptions(handle);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    bool ok = false;
    try {
      ok = Perform(handle);
    } catch (...) {
      curl_easy_cleanup(handle);
      throw;
    }
    curl_easy_cleanup(handle);
    if (!ok || current == requested) {
      return fail();
    }
  }

  // Batches.
  curl_easy_reset(easyHandle_);
  curl_easy_setopt(easyHandle_, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easyHandle_, CURLOPT_WRITEFUNCTION, &TDownloaderThread::StreamWriteCallback);
  SetCommonOptions(easyHandle_);
  curl_easy_setopt(easyHandle_, CURLOPT_POST, 1L);
  url = Utf16ToUtf8(settings.baseUrl) + "download.php";
  curl_easy_setopt(easyHandle_, CURLOPT_URL, url.c_str());

  // The first answer that is not a bzip2 stream at an entry makes the batch start again there;
  // the second at the same entry fails the phase.
  std::u16string retryPath;
  const std::size_t n = files.size();
  for (std::size_t i = current; i + 1 < n;) {
    const std::size_t end = BatchEnd(files, i);
    std::vector<std::string> batch;
    for (std::size_t j = i; j < end; ++j) {
      batch.push_back(ToUtf8(files[j].path));
    }
    body = BatchBody(batch);
    curl_easy_setopt(easyHandle_, CURLOPT_POSTFIELDS, body.c_str());
    bzResult = BZ_OK;
    if (!Perform(easyHandle_)) {
      if (bzResult == BZ_DATA_ERROR_MAGIC && files[current].path != retryPath && !Terminated()) {
        retryPath = files[current].path;
        i = current;
        continue;
      }
      return fail();
    }
    // The answer must have carried every stream of the batch.
    if (current != end) {
      return fail();
    }
    i = end;
  }

  if (digestMismatch_) {
    // Each mismatch was reported as it happened; the run has not brought the client up to date.
    ShowStatus(kMsgCouldNotUpdate);
    Apply();
    return false;
  }
  ShowStatus(kMsgMayStart);
  Apply();
  return true;
}

}  // namespace engine
