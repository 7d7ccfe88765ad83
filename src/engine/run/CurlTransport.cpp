#include "engine/run/CurlTransport.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "engine/run/CertificateStore.h"
#include "engine/run/CurlSession.h"
#include "engine/run/SpeedFloor.h"

namespace engine {
namespace {

// A connection that cannot be made fails instead of hanging the launcher; one that is made but
// delivers too little is the speed floor's to end.
constexpr long kConnectTimeoutSeconds = 30;
// Larger pieces per write call: each one is a round of decoding and a report of progress, and at
// libcurl's default of 16 KiB a fast download would spend its time on those.
constexpr long kReceiveBufferBytes = 1024 * 1024;
constexpr long kSmallestLimitedBufferBytes = 16 * 1024;
// How long one wait for the network may last before the speed floor is looked at again. A stop
// does not wait for it: it wakes the wait.
constexpr int kPollMilliseconds = 250;

}  // namespace

CurlTransport::CurlTransport(Options options, Clock& clock, std::stop_token stop)
    : options_(options),
      clock_(clock),
      stop_(stop),
      curl_(std::make_unique<CurlSession>()),
      limiter_(clock, options.limits.speedLimitBytesPerSecond, stop) {
  if (curl_->Usable()) {
    // A stop wakes a transfer that waits for the network at once.
    wake_ = std::make_unique<std::stop_callback<std::function<void()>>>(
        stop_, std::function<void()>([multi = curl_->multi()] { curl_multi_wakeup(multi); }));
  }
}

CurlTransport::~CurlTransport() {
  wake_.reset();  // before the handles go
}

bool CurlTransport::Usable() const {
  return curl_->Usable();
}

void CurlTransport::SetOptions(const TransferRequest& request) {
  CURL* handle = curl_->easy();
  curl_easy_reset(handle);
  if (options_.skipPeerVerification) {
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 0L);
  }
  if (options_.skipHostVerification) {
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
  const std::int64_t limit = options_.limits.speedLimitBytesPerSecond;
  curl_easy_setopt(handle, CURLOPT_BUFFERSIZE,
                   limit > 0 ? static_cast<long>(std::clamp<std::int64_t>(
                                   limit / 4, kSmallestLimitedBufferBytes, kReceiveBufferBytes))
                             : kReceiveBufferBytes);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, curl_->error);
  if (limit > 0) {
    curl_easy_setopt(handle, CURLOPT_MAX_RECV_SPEED_LARGE, static_cast<curl_off_t>(limit));
  }
  curl_easy_setopt(handle, CURLOPT_URL, request.address.c_str());
  if (request.method == TransferRequest::Method::Post) {
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.c_str());
  }
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CurlTransport::WriteCallback);
  if (request.announced) {
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &CurlTransport::HeaderCallback);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
  }
}

TransferResult CurlTransport::Perform(const TransferRequest& request) {
  CURL* handle = curl_->easy();
  CURLM* multi = curl_->multi();
  TransferResult result;
  result.method = request.method == TransferRequest::Method::Post ? "POST" : "GET";
  result.address = request.address;
  SetOptions(request);
  request_ = &request;
  refused_ = false;
  callbackError_ = nullptr;
  curl_->error[0] = '\0';
  SpeedFloor floor(EffectiveSpeedFloor(options_.limits.speedFloorBytesPerSecond,
                                       options_.limits.speedLimitBytesPerSecond),
                   options_.limits.speedFloorWindow);
  const Clock::TimePoint start = clock_.Now();
  limiter_.Begin();
  CURLcode code = CURLE_OK;
  if (curl_multi_add_handle(multi, handle) != CURLM_OK) {
    code = CURLE_FAILED_INIT;
  } else {
    for (;;) {
      int running = 0;
      if (curl_multi_perform(multi, &running) != CURLM_OK) {
        code = CURLE_FAILED_INIT;
        break;
      }
      bool done = false;
      int queued = 0;
      while (const CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == handle) {
          code = message->data.result;
          done = true;
        }
      }
      if (done) {
        break;
      }
      if (running == 0) {
        code = CURLE_GOT_NOTHING;  // ended without saying how: no success
        break;
      }
      if (stop_.stop_requested()) {
        code = CURLE_ABORTED_BY_CALLBACK;
        break;
      }
      curl_off_t down = 0;
      curl_off_t up = 0;
      curl_easy_getinfo(handle, CURLINFO_SIZE_DOWNLOAD_T, &down);
      curl_easy_getinfo(handle, CURLINFO_SIZE_UPLOAD_T, &up);
      if (!floor.Sample(clock_.Now() - start, static_cast<std::int64_t>(down + up))) {
        code = CURLE_OPERATION_TIMEDOUT;
        result.tooSlow = true;
        break;
      }
      if (request.waiting) {
        request.waiting();
      }
      curl_multi_poll(multi, nullptr, 0, kPollMilliseconds, nullptr);
    }
    curl_multi_remove_handle(multi, handle);
  }
  request_ = nullptr;
  if (callbackError_) {
    std::rethrow_exception(std::exchange(callbackError_, nullptr));
  }
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.status);
  const char* address = nullptr;
  if (curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &address) == CURLE_OK &&
      address != nullptr) {
    result.address = address;
  }
  result.completed = code == CURLE_OK;
  result.stopped = stop_.stop_requested();
  result.refused = refused_;
  if (result.tooSlow) {
    char floorText[128];
    std::snprintf(floorText, sizeof floorText,
                  "less than %.0f bytes a second arrived for %.0f seconds",
                  EffectiveSpeedFloor(options_.limits.speedFloorBytesPerSecond,
                                      options_.limits.speedLimitBytesPerSecond),
                  std::chrono::duration<double>(options_.limits.speedFloorWindow).count());
    result.reason = floorText;
  } else if (code != CURLE_OK) {
    result.reason = curl_->error[0] != '\0' ? curl_->error : curl_easy_strerror(code);
  }
  return result;
}

std::size_t CurlTransport::WriteCallback(char* data, std::size_t size, std::size_t count,
                                         void* user) {
  auto* self = static_cast<CurlTransport*>(user);
  const std::size_t n = size * count;
  try {
    if (self->stop_.stop_requested() || !self->request_->sink(data, n)) {
      self->refused_ = !self->stop_.stop_requested();
      return 0;
    }
    self->limiter_.Hold(n);
    return n;
  } catch (...) {
    self->callbackError_ = std::current_exception();
    return 0;
  }
}

std::size_t CurlTransport::HeaderCallback(char* data, std::size_t size, std::size_t count,
                                          void* user) {
  auto* self = static_cast<CurlTransport*>(user);
  const std::size_t n = size * count;
  try {
    const std::string line(data, n);
    if (line.find("Content-Length:") != std::string::npos) {
      long long length = 0;
      if (std::sscanf(line.c_str() + line.find(':') + 1, "%lld", &length) == 1) {
        self->request_->announced(length);
      }
    }
    return n;
  } catch (...) {
    self->callbackError_ = std::current_exception();
    return 0;
  }
}

}  // namespace engine
