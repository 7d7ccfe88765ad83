#pragma once
// The run's libcurl handles, owned: one easy handle for every request of a run (its connection
// stays open from one request to the next) and the multi handle whose wait a stop can wake.
// Only the run's own sources include this; the window never sees libcurl.

#include <curl/curl.h>

#include <memory>

namespace engine {

struct CurlSession {
  struct EasyCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  };
  struct MultiCleanup {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
  };

  std::unique_ptr<CURL, EasyCleanup> easyHandle{curl_easy_init()};
  std::unique_ptr<CURLM, MultiCleanup> multiHandle{curl_multi_init()};
  char error[CURL_ERROR_SIZE] = {};  // libcurl's own words for the last failure

  bool Usable() const { return easyHandle != nullptr && multiHandle != nullptr; }
  CURL* easy() const { return easyHandle.get(); }
  CURLM* multi() const { return multiHandle.get(); }
};

}  // namespace engine
