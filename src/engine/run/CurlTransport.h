#pragma once
// The run's requests through libcurl: one easy handle for every request of a run (its connection
// stays open from one request to the next), driven through a multi handle whose wait a stop
// wakes at once. Every transfer has the speed floor; the player's speed limit holds each one's
// average. Only the run's own sources include this; the window never sees libcurl.

#include <exception>
#include <memory>
#include <stop_token>

#include "engine/run/Clock.h"
#include "engine/run/SpeedLimiter.h"
#include "engine/run/Transport.h"

namespace engine {

struct CurlSession;

class CurlTransport final : public Transport {
 public:
  struct Options {
    TransferLimits limits;
    // The build's switches that turn TLS checks off (both off unless a build asks for them).
    bool skipPeerVerification = false;
    bool skipHostVerification = false;
  };

  // `clock` is the run's active time; `stop` ends a transfer under way at once.
  CurlTransport(Options options, Clock& clock, std::stop_token stop);
  ~CurlTransport() override;
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  // False when libcurl could not make its handles (out of memory).
  bool Usable() const;

  TransferResult Perform(const TransferRequest& request) override;

 private:
  static std::size_t WriteCallback(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t HeaderCallback(char* data, std::size_t size, std::size_t count, void* self);
  void SetOptions(const TransferRequest& request);

  Options options_;
  Clock& clock_;
  std::stop_token stop_;
  std::unique_ptr<CurlSession> curl_;
  std::unique_ptr<std::stop_callback<std::function<void()>>> wake_;
  SpeedLimiter limiter_;
  // The transfer under way.
  const TransferRequest* request_ = nullptr;
  bool refused_ = false;
  std::exception_ptr callbackError_;  // an error raised inside a libcurl callback
};

}  // namespace engine
