#pragma once
// One request to the update server and what became of it. Each platform's HTTP library stands
// behind the interface (libcurl here); the run's phases only make requests and read results.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace engine {

struct TransferRequest {
  enum class Method { Get, Post };
  Method method = Method::Get;
  std::string address;
  std::string body;  // a POST's form body
  // The answer's bytes as they arrive; false ends the transfer (a stop, a writer that failed,
  // enough of an answer that holds no stream).
  std::function<bool(const char* data, std::size_t size)> sink;
  // The answer announced its length (Content-Length).
  std::function<void(std::int64_t length)> announced;
  // Now and then while the transfer waits for the network (about four times a second).
  std::function<void()> waiting;
};

// What protects the player's machine and the run from a server that is too slow, and what the
// player allows.
struct TransferLimits {
  // A transfer that averages under this over the window of active time fails.
  double speedFloorBytesPerSecond = 1024;
  std::chrono::nanoseconds speedFloorWindow = std::chrono::seconds(60);
  // The player's speed limit in bytes per second; 0 for none.
  std::int64_t speedLimitBytesPerSecond = 0;
};

struct TransferResult {
  bool completed = false;  // the whole answer arrived, whatever its HTTP status
  bool tooSlow = false;    // the speed floor ended it
  bool stopped = false;    // the run was asked to stop
  bool refused = false;    // the sink ended it
  long status = 0;         // the answer's HTTP status; 0 when none arrived
  std::string method;      // "GET" or "POST"
  std::string address;     // where the request went in the end (after redirects)
  std::string reason;      // the library's words for a failure

  // "<method> <address>: <why> (HTTP status n)" for a failure, the status only when it is one.
  std::string Describe(const std::string& why) const;
  std::string Describe() const { return Describe(reason); }
};

class Transport {
 public:
  virtual ~Transport() = default;
  // Performs the request and returns when it ended. A sink that throws ends the transfer; the
  // error comes out of Perform.
  virtual TransferResult Perform(const TransferRequest& request) = 0;
};

}  // namespace engine
