// libcurl set-up of the run's transfers, the update-list callbacks, progress reporting and the
// wait for a transfer, which a stop ends at once and the speed floor ends when it trickles.

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

#include "engine/formats/Text.h"
#include "engine/run/CertificateStore.h"
#include "engine/run/CurlSession.h"
#include "engine/run/DownloaderThread.h"
#include "engine/run/SpeedFloor.h"

namespace engine {
namespace {

// A connection that cannot be made fails instead of hanging the launcher; one that is made but
// delivers too little is the speed floor's to end.
constexpr long kConnectTimeoutSeconds = 30;
// Larger pieces per write call: every call waits for the window to show its progress, and at
// libcurl's default of 16 KiB a fast download would spend its time waiting.
constexpr long kReceiveBufferBytes = 1024 * 1024;
constexpr long kSmallestLimitedBufferBytes = 16 * 1024;
// How long one wait for the network may last before the speed floor is looked at again. A stop
// does not wait for it: it wakes the wait.
constexpr int kPollMilliseconds = 250;
// The longest a wait for the speed limit sleeps before it looks for a stop again.
constexpr auto kSpeedLimitSlice = std::chrono::milliseconds(50);
// Progress alone reaches the window at most this often. Each apply waits for the window and
// repaints its bars; a fast download brings hundreds of reads a second, which look no different
// to the player at 25 a second but cost the decoding cores their time. A new file's status is
// never held back.
constexpr std::int64_t kProgressApplyNanoseconds = 40'000'000;

// What is kept of an answer that holds no stream: enough for the server's own words (a refusal
// names the file), never a whole error page.
constexpr std::size_t kMostAnswerBytes = 4096;
// What the details show of those words.
constexpr std::size_t kMostShownAnswerBytes = 512;

// Why an answer failed when its bytes arrived but the writer could not take them.
std::string WriterFailure(bool notBzip2) {
  return notBzip2 ? "the answer holds no bzip2 stream where the next file should begin"
                  : "the answer could not be decoded or written (see the box before)";
}

}  // namespace

void TDownloaderThread::SetCommonOptions() {
  CURL* handle = curl_->easy();
  if (settings.skipPeerVerification) {
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 0L);
  }
  if (settings.skipHostVerification) {
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 0L);
  }
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // No proxy is set here: libcurl takes http_proxy, https_proxy and no_proxy from the
  // environment by itself.
  UseCertificateStore(handle, CertificateStoreFromEnvironment());
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  // Under a speed limit, pieces of about a quarter second keep the progress moving.
  const std::int64_t limit = settings.limits.speedLimitBytesPerSecond;
  curl_easy_setopt(handle, CURLOPT_BUFFERSIZE,
                   limit > 0 ? static_cast<long>(std::clamp<std::int64_t>(
                                   limit / 4, kSmallestLimitedBufferBytes, kReceiveBufferBytes))
                             : kReceiveBufferBytes);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, curl_->error);
  if (settings.limits.speedLimitBytesPerSecond > 0) {
    curl_easy_setopt(handle, CURLOPT_MAX_RECV_SPEED_LARGE,
                     static_cast<curl_off_t>(settings.limits.speedLimitBytesPerSecond));
  }
}

bool TDownloaderThread::Perform() {
  CURL* handle = curl_->easy();
  CURLM* multi = curl_->multi();
  callbackError_ = nullptr;
  SpeedFloor floor(EffectiveSpeedFloor(settings.limits.speedFloorBytesPerSecond,
                                       settings.limits.speedLimitBytesPerSecond),
                   settings.limits.speedFloorWindow);
  const auto start = std::chrono::steady_clock::now();
  const auto waitedBefore = uiWait_;
  transferStart_ = start;
  uiWaitAtTransferStart_ = uiWait_;
  transferBytes_ = 0;
  CURLcode result = CURLE_OK;
  bool tooSlow = false;
  curl_->error[0] = '\0';
  if (curl_multi_add_handle(multi, handle) != CURLM_OK) {
    return false;
  }
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    bool done = false;
    int queued = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == handle) {
        result = message->data.result;
        done = true;
      }
    }
    if (done) {
      break;
    }
    if (running == 0) {
      result = CURLE_GOT_NOTHING;  // ended without saying how: no success
      break;
    }
    if (Terminated()) {
      result = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    curl_off_t down = 0;
    curl_off_t up = 0;
    curl_easy_getinfo(handle, CURLINFO_SIZE_DOWNLOAD_T, &down);
    curl_easy_getinfo(handle, CURLINFO_SIZE_UPLOAD_T, &up);
    const auto active = std::chrono::steady_clock::now() - start - (uiWait_ - waitedBefore);
    if (!floor.Sample(active, static_cast<std::int64_t>(down + up))) {
      result = CURLE_OPERATION_TIMEDOUT;
      tooSlow = true;
      break;
    }
    ShowStalledSpeed();
    curl_multi_poll(multi, nullptr, 0, kPollMilliseconds, nullptr);
  }
  curl_multi_remove_handle(multi, handle);
  if (callbackError_) {
    std::rethrow_exception(std::exchange(callbackError_, nullptr));
  }
  if (result != CURLE_OK) {
    DescribeFailure(result, tooSlow);
  }
  return result == CURLE_OK;
}

void TDownloaderThread::BeginAnswer(StreamWriter& writer) {
  writer.ClearDecoderResult();
  keepingAnswer_ = false;
  answer_.clear();
  answerStatus_ = 0;
}

std::size_t TDownloaderThread::KeepAnswer(const char* data, std::size_t n) {
  const std::size_t room = kMostAnswerBytes - std::min(kMostAnswerBytes, answer_.size());
  answer_.append(data, std::min(n, room));
  return n <= room ? n : 0;  // enough of it: the rest is not read
}

bool TDownloaderThread::FinishAnswer(StreamWriter& writer, bool ok, const char* method) {
  // What the decoder still holds of the answer is written before anything is decided: a file
  // whose stream arrived whole stays even when the connection failed after it.
  if (Terminated()) {
    return false;
  }
  curl_easy_getinfo(curl_->easy(), CURLINFO_RESPONSE_CODE, &answerStatus_);
  if (keepingAnswer_) {
    // No stream where one should begin: the server's words say why.
    writer.Finish();
    std::string words = answer_.substr(0, kMostShownAnswerBytes);
    while (!words.empty() && std::isspace(static_cast<unsigned char>(words.back()))) {
      words.pop_back();
    }
    if (answer_.size() > kMostShownAnswerBytes) {
      words += "...";
    }
    std::string failure = std::string(method) + " " + url + ": " + WriterFailure(true);
    if (answerStatus_ >= 300) {
      failure += " (HTTP status " + std::to_string(answerStatus_) + ")";
    }
    transferFailure_ = Utf8ToUtf16(failure + "; the server answered: " + words);
    return false;
  }
  const StreamWriter::Outcome outcome = writer.Finish();
  if (ok && outcome.result != StreamWriter::Result::Ok) {
    transferFailure_ = Utf8ToUtf16(std::string(method) + " " + url + ": " +
                                   WriterFailure(outcome.result == StreamWriter::Result::NotBzip2));
    return false;
  }
  return ok;
}

void TDownloaderThread::DescribeFailure(int curlResult, bool tooSlow) {
  CURL* handle = curl_->easy();
  const auto result = static_cast<CURLcode>(curlResult);
  const char* method = nullptr;
  const char* address = nullptr;
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_METHOD, &method);
  curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &address);
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  std::string reason;
  if (tooSlow) {
    char floor[128];
    std::snprintf(floor, sizeof floor, "less than %.0f bytes a second arrived for %.0f seconds",
                  EffectiveSpeedFloor(settings.limits.speedFloorBytesPerSecond,
                                      settings.limits.speedLimitBytesPerSecond),
                  std::chrono::duration<double>(settings.limits.speedFloorWindow).count());
    reason = floor;
  } else if (result == CURLE_WRITE_ERROR && writer_ != nullptr) {
    reason = WriterFailure(writer_->DecoderResult() == StreamWriter::kNotBzip2Result);
  } else {
    reason = curl_->error[0] != '\0' ? curl_->error : curl_easy_strerror(result);
  }
  if (status >= 300) {
    reason += " (HTTP status " + std::to_string(status) + ")";
  }
  transferFailure_ = Utf8ToUtf16(std::string(method ? method : "GET") + " " +
                                 (address ? address : url) + ": " + reason);
}

std::size_t TDownloaderThread::HeaderCallback(char* data, std::size_t size, std::size_t count,
                                              void* user) {
  auto* run = static_cast<TDownloaderThread*>(user);
  const std::size_t n = size * count;
  try {
    const std::string line(data, n);
    if (line.find("Content-Length:") != std::string::npos) {
      long long length = 0;
      if (std::sscanf(line.c_str() + line.find(':') + 1, "%lld", &length) == 1) {
        run->fields.SetFilePosition(0).SetFileMax(length).SetTotalPosition(0).SetTotalMax(length);
        run->ApplyFields();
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
    if (run->Terminated() || run->body.size() + n > kMaxListBytes) {
      return 0;
    }
    // Grow by doubling, but never past the cap: the text is the largest part of a list's cost.
    if (run->body.capacity() < run->body.size() + n) {
      run->body.reserve(
          std::min(std::max(run->body.size() + n, 2 * run->body.capacity()), kMaxListBytes));
    }
    run->body.append(data, n);
    const auto length = static_cast<std::int64_t>(run->body.size());
    // Of the length the header announced, or without one, of the bar's maximum as it stands.
    run->fields.bytes = Count{length, run->fields.overall.total};
    run->fields.SetFilePosition(length).SetTotalPosition(length);
    run->nowTick = run->Tick();
    const double seconds =
        static_cast<double>(run->nowTick - run->lastTick) / static_cast<double>(run->tickFrequency);
    const double rate = seconds > 0 ? static_cast<double>(length) / seconds : 0;
    run->fields.rate = rate;
    run->ApplyFields();
    run->HoldToSpeedLimit(n);
    return n;
  } catch (...) {
    run->callbackError_ = std::current_exception();
    return 0;
  }
}

std::size_t TDownloaderThread::StreamWriteCallback(char* data, std::size_t size, std::size_t count,
                                                   void* user) {
  auto* run = static_cast<TDownloaderThread*>(user);
  try {
    if (run->Terminated()) {
      return 0;
    }
    return run->WriteStream(data, size * count);
  } catch (...) {
    run->callbackError_ = std::current_exception();
    return 0;
  }
}

std::size_t TDownloaderThread::WriteStream(const char* data, std::size_t n) {
  if (keepingAnswer_) {
    return KeepAnswer(data, n);
  }
  const StreamWriter::Outcome outcome = writer_->Write(data, n);
  if (outcome.result == StreamWriter::Result::NotBzip2) {
    received += static_cast<std::int64_t>(outcome.consumed);
    // The rest is kept for the server's words; the writer stays at the entry.
    keepingAnswer_ = true;
    return KeepAnswer(data + outcome.consumed, n - outcome.consumed) == n - outcome.consumed ? n
                                                                                             : 0;
  }
  if (outcome.result != StreamWriter::Result::Ok) {
    return 0;
  }
  ReportDownloadProgress(static_cast<std::int64_t>(n));
  HoldToSpeedLimit(n);
  return n;
}

void TDownloaderThread::HoldToSpeedLimit(std::size_t n) {
  // libcurl's own limit only looks at the speed between rounds of up to a hundred reads, so a
  // fast server gets whole files through at full speed; the average is held here as well.
  const std::int64_t limit = settings.limits.speedLimitBytesPerSecond;
  if (limit <= 0) {
    return;
  }
  transferBytes_ += static_cast<std::int64_t>(n);
  const std::chrono::duration<double> due(static_cast<double>(transferBytes_) /
                                          static_cast<double>(limit));
  for (;;) {
    // Time in a box the player has not closed yet is no time the transfer had.
    const auto active =
        std::chrono::steady_clock::now() - transferStart_ - (uiWait_ - uiWaitAtTransferStart_);
    const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(due - active);
    if (wait <= std::chrono::nanoseconds::zero() || Terminated()) {
      return;
    }
    std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(wait, kSpeedLimitSlice));
  }
}

void TDownloaderThread::ShowStalledSpeed() {
  // The speed is otherwise shown as bytes arrive: while none do, it would keep the last rate.
  if (writer_ == nullptr || Tick() - lastTick <= tickFrequency) {
    return;
  }
  ReportDownloadProgress(0);
}

void TDownloaderThread::ReportDownloadProgress(std::int64_t n) {
  received += n;
  fields.SetTotalPosition(received).SetFilePosition(writer_->ConsumedOfCurrent());
  fields.bytes = Count{received, totalSize};
  if (fields.phase == RunPhase::Download) {
    fields.files.done = static_cast<std::int64_t>(writer_->Current());
  }
  nowTick = Tick();
  bool measured = false;
  if (nowTick - lastTick > tickFrequency) {
    const double seconds =
        static_cast<double>(nowTick - lastTick) / static_cast<double>(tickFrequency);
    fields.rate = static_cast<double>(received - receivedAtLastTick) / seconds;
    lastTick = nowTick;
    receivedAtLastTick = received;
    measured = true;
  }
  // A new file's status and a new speed never wait; the bars alone do.
  const bool news = fields.status != appliedStatus_ || measured;
  if (!news && nowTick - lastProgressApply_ < kProgressApplyNanoseconds) {
    return;  // the next apply takes these fields along
  }
  lastProgressApply_ = nowTick;
  ApplyFields();
}

}  // namespace engine
