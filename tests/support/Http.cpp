/*
 * Makes blocking libcurl requests and gathers each answer into an HttpResponse. The public
 * functions all end in Perform, which uses a fresh handle per call; libcurl feeds CollectHeader
 * and CollectBody while it runs. Passing atFirstPiece makes the callback run before any of the
 * body is stored, keeps the receive buffer small and lets an answer that ends short be returned.
 */
#include "support/Http.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <memory>
#include <stdexcept>

namespace testing_support {
namespace {

struct BodySink {
  HttpResponse* response;
  const std::function<void()>* atFirstPiece;  // may be null
};

std::size_t CollectBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  // An empty body marks the first piece, so this test must stay ahead of the append. libcurl reads
  // nothing further until the callback returns.
  if (sink->atFirstPiece != nullptr && sink->response->body.empty()) {
    (*sink->atFirstPiece)();
  }
  sink->response->body.append(data, size * count);
  // Any other count would make libcurl abort the transfer with a write error.
  return size * count;
}

// A fixed, small receive buffer: the kernel may not grow it to take in a large answer at once.
int SmallReceiveBuffer(void*, curl_socket_t socket, curlsocktype) {
  const int bytes = 64 * 1024;
  ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
  return CURL_SOCKOPT_OK;
}

std::size_t CollectHeader(char* data, std::size_t size, std::size_t count, void* user) {
  std::string line(data, size * count);
  constexpr std::string_view kName = "content-length:";
  if (line.size() > kName.size()) {
    // Header names are compared in lower case because HTTP lets a server write them in any case.
    std::string name = line.substr(0, kName.size());
    for (char& c : name) {
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (name == kName) {
      std::string value = line.substr(kName.size());
      // "Content-Length: 42\r\n" leaves " 42\r\n" here; the two erasures cut it to "42".
      value.erase(0, value.find_first_not_of(' '));
      value.erase(value.find_last_not_of("\r\n ") + 1);
      static_cast<HttpResponse*>(user)->contentLength = value;
    }
  }
  return size * count;
}

HttpResponse Perform(const std::string& url, const std::string* body,
                     const std::function<void()>* atFirstPiece = nullptr) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  HttpResponse response;
  // The sink and the header callback point at `response`, so it must stay in place until the
  // transfer ends.
  BodySink sink{&response, atFirstPiece};
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &CollectBody);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
  if (atFirstPiece != nullptr) {
    curl_easy_setopt(curl.get(), CURLOPT_SOCKOPTFUNCTION, &SmallReceiveBuffer);
  }
  curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, &CollectHeader);
  curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &response);
  // Keeps libcurl from using signals for its timeouts, which do not mix with a process that runs
  // threads.
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 60L);
  if (body != nullptr) {
    curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(body->size()));
    // libcurl does not copy these bytes, so `body` must outlive the transfer. The size set above
    // lets it contain zero bytes.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body->c_str());
  }
  const CURLcode result = curl_easy_perform(curl.get());
  response.endedShort = result == CURLE_PARTIAL_FILE;
  // An HTTP error such as 404 is not a failure here: it comes back with its status and body.
  if (result != CURLE_OK && !(response.endedShort && atFirstPiece != nullptr)) {
    throw std::runtime_error(url + ": " + curl_easy_strerror(result));
  }
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

}  // namespace

HttpResponse HttpGet(const std::string& url) {
  return Perform(url, nullptr);
}

HttpResponse HttpPost(const std::string& url, const std::string& body) {
  return Perform(url, &body);
}

HttpResponse HttpPostHeldAtFirstPiece(const std::string& url, const std::string& body,
                                      const std::function<void()>& atFirstPiece) {
  return Perform(url, &body, &atFirstPiece);
}

}  // namespace testing_support
