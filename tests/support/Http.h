#pragma once
#include <functional>
#include <string>

namespace testing_support {

struct HttpResponse {
  long status = 0;
  std::string body;
  std::string contentLength;  // the header's value, empty when absent
  bool endedShort = false;    // the connection closed before Content-Length bytes arrived
};

// Plain libcurl requests for tests; throw std::runtime_error when no answer arrives.
HttpResponse HttpGet(const std::string& url);
HttpResponse HttpPost(const std::string& url, const std::string& body);

// A POST that runs `atFirstPiece` when the first piece of the body arrives and reads no more until
// it returns; the receive buffer is kept small, so a large answer leaves the server waiting to
// send. An answer that ends short sets endedShort instead of throwing.
HttpResponse HttpPostHeldAtFirstPiece(const std::string& url, const std::string& body,
                                      const std::function<void()>& atFirstPiece);

}  // namespace testing_support
