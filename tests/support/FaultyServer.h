#pragma once
// An HTTP server on 127.0.0.1 that answers like the update server, from files held in memory,
// and that a test can make misbehave: any request can be answered by the test's own handler.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class FaultyServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  // With `resetConnections`, a connection the server abandons ends with a reset (RST).
  explicit FaultyServer(bool resetConnections = false);
  ~FaultyServer();

  std::string BaseUrl() const;

  // Files served by name ("files.xml", "bin/a.dat.bz2"); names in batches use "\" or "/".
  void Put(const std::string& name, std::string bytes);
  const std::string& Get(const std::string& name) const;
  // The server no longer has the file.
  void Remove(const std::string& name);
  // Answers the way the real server does: GET of a file, POST of download.php.
  void AnswerNormally(const httplib::Request& request, httplib::Response& response) const;
  // Replaces the answer to every request (the default is AnswerNormally).
  void SetHandler(Handler handler);
  // The names a batch request asked for, in order ("a\b.dat.bz2").
  static std::vector<std::string> BatchNames(const httplib::Request& request);

  // Answers with `bytes` a piece at a time, `pause` between pieces (chunked, no Content-Length),
  // until all went or the server stops.
  void Trickle(httplib::Response& response, std::string bytes, std::size_t piece,
               std::chrono::milliseconds pause) const;
  // Answers nothing at all: holds the connection until the server stops.
  void Hold() const;

  // "GET /files.xml", "POST /download.php a\b.dat.bz2;c.dat.bz2", in order of arrival.
  std::vector<std::string> Requests() const;

 private:
  void Handle(const httplib::Request& request, httplib::Response& response);

  std::atomic<bool> stopping_{false};
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> files_;
  Handler handler_;
  std::vector<std::string> requests_;
};

// One bzip2 stream of the bytes (block size level 9, or the one given).
std::string Bzip2(const std::string& bytes, int level = 9);

}  // namespace testing_support
