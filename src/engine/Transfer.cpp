// libcurl set-up of the run's transfers, the update-list callbacks and progress reporting.

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/DownloaderThread.h"
#include "engine/ProgressText.h"
#include "engine/Text.h"

namespace engine {
namespace {

// A list larger than this is not an update list; it would only exhaust memory.
constexpr std::size_t kMaxListBytes = 128u << 20;
// A connection that cannot be made, or that stops delivering, fails instead of hanging the
// launcher forever.
constexpr long kConnectTimeoutSeconds = 30;
constexpr long kStallSeconds = 60;
// Larger pieces per write call: every call waits for the window to show its progress, and at
// libcurl's default of 16 KiB a fast download would spend its time waiting.
constexpr long kReceiveBufferBytes = 1024 * 1024;

}  // namespace

void TDownloaderThread::SetCommonOptions(CURL* handle) {
  if (settings.skipPeerVerification) {
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 0L);
  }
  if (settings.skipHostVerification) {
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 0L);
  }
  // Keeps libcurl from using signals for its timeouts, which would be unsafe in a process with
  // several threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects carry their own protocol list, so a server cannot send the transfer on to another
  // scheme such as file.
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
}

// C++ exceptions must not unwind through libcurl's C frames. The callbacks therefore store theirs
// in callbackError_ and return 0, and it is thrown again here once curl_easy_perform has returned.
// Clearing the field first keeps an error of an earlier transfer from surfacing in this one.
bool TDownloaderThread::Perform(CURL* handle) {
  callbackError_ = nullptr;
  const CURLcode result = curl_easy_perform(handle);
  if (callbackError_) {
    std::rethrow_exception(std::exchange(callbackError_, nullptr));
  }
  return result == CURLE_OK;
}

std::size_t TDownloaderThread::HeaderCallback(char* data, std::size_t size, std::size_t count,
                                              void* user) {
  auto* run = static_cast<TDownloaderThread*>(user);
  const std::size_t n = size * count;
  try {
    // libcurl passes a header line without a terminating zero; the copy supplies the one that
    // sscanf needs.
    const std::string line(data, n);
    if (line.find("Content-Length:") != std::string::npos) {
      long long length = 0;
      if (std::sscanf(line.c_str() + line.find(':') + 1, "%lld", &length) == 1) {
        run->fields.SetFilePosition(0).SetFileMax(length).SetTotalPosition(0).SetTotalMax(length);
        // Kept for ListWriteCallback, which shows it as the total beside the bytes received so
        // far.
        run->totalMaxShown_ = length;
        run->Apply();
      }
    }
    return n;
  } catch (...) {
    run->callbackError_ = std::current_exception();
    return 0;
  }
}

std::size_t TDownloaderThread::ListWriteCallback(char* data, std::size_t size, std::size_t count,
                                                 void* user) {
  auto* run = static_cast<TDownloaderThread*>(user);
  const std::size_t n = size * count;
  try {
    // Returning fewer bytes than were delivered makes libcurl end the transfer with a write error.
    // The size is tested before the append, so body never grows past the limit.
    if (run->Terminated() || run->body.size() + n > kMaxListBytes) {
      return 0;
    }
    run->body.append(data, n);
    const auto length = static_cast<std::int64_t>(run->body.size());
    run->fields.SetDownloadStatus(Utf8ToUtf16(ListDownloadText(length, run->totalMaxShown_)));
    run->fields.SetFilePosition(length).SetTotalPosition(length);
    run->nowTick = run->Tick();
    // lastTick is not moved here, so the rate is the average since that tick, not a momentary
    // speed: 3,000,000 bytes after 1.5 seconds give 2,000,000 per second. With no time elapsed the
    // rate is 0, which avoids a division by zero.
    const double seconds =
        static_cast<double>(run->nowTick - run->lastTick) / static_cast<double>(run->tickFrequency);
    const double rate = seconds > 0 ? static_cast<double>(length) / seconds : 0;
    run->fields.SetSpeed(Utf8ToUtf16(FormatRate(rate)));
    run->Apply();
    return n;
  } catch (...) {
    run->callbackError_ = std::current_exception();
    return 0;
  }
}

void TDownloaderThread::ReportDownloadProgress(std::int64_t n) {
  received += n;
  // bzip2 keeps its input count in two 32-bit halves: high 1 and low 5 make 4,294,967,301. The
  // count belongs to the current stream, so the file bar moves in compressed bytes, the same unit
  // as File::size, while received covers the whole run of streams.
  const std::int64_t consumed = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(strm_.total_in_hi32) << 32) | strm_.total_in_lo32);
  fields.SetTotalPosition(received).SetFilePosition(consumed);
  fields.SetDownloadStatus(Utf8ToUtf16(DownloadText(received, totalSize)));
  nowTick = Tick();
  // The speed changes only after more than one second's worth of ticks, and then covers just the
  // bytes since the last change; the positions are updated on every call.
  if (nowTick - lastTick > tickFrequency) {
    const double seconds =
        static_cast<double>(nowTick - lastTick) / static_cast<double>(tickFrequency);
    fields.SetSpeed(
        Utf8ToUtf16(FormatRate(static_cast<double>(received - receivedAtLastTick) / seconds)));
    lastTick = nowTick;
    receivedAtLastTick = received;
  }
  Apply();
}

}  // namespace engine
