#pragma once
#include <string>

namespace testing_support {

struct HttpResponse {
  long status = 0;
  std::string body;
  std::string contentLength;  // the header's value, empty when absent
};

// Plain libcurl requests for tests; throw std::runtime_error when no answer arrives.
HttpResponse HttpGet(const std::string& url);
HttpResponse HttpPost(const std::string& url, const std::string& body);

}  // namespace testing_support
