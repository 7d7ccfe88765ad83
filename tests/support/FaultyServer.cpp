/*
 * Runs an httplib server on its own thread and answers from files in memory unless a test has set
 * a handler. Handle receives each GET and POST, logs it, then calls that handler or
 * AnswerNormally; a handler can itself use AnswerNormally, Trickle or Hold. mutex_ guards the
 * files, the handler and the log, which the test and the server's threads share. stopping_ is the
 * signal that ends slow answers.
 */
#include "support/FaultyServer.h"

#include <bzlib.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace testing_support {

FaultyServer::FaultyServer(bool resetConnections) {
  if (resetConnections) {
    // This callback replaces httplib's own socket options, so SO_REUSEADDR has to be set here as
    // well.
    server_.set_socket_options([](socket_t sock) {
      int yes = 1;
      ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      linger abort{1, 0};  // close() sends a reset; accepted sockets inherit it
      ::setsockopt(sock, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    });
  }
  // One request per connection: the server closes it after the answer, so a client must connect
  // again for the next request.
  server_.set_keep_alive_max_count(1);
  auto handle = [this](const httplib::Request& request, httplib::Response& response) {
    Handle(request, response);
  };
  server_.Get(".*", handle);
  server_.Post(".*", handle);
  // Binding happens before the thread starts, so port_ is already known when BaseUrl is called.
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) {
    throw std::runtime_error("cannot bind a test server on 127.0.0.1");
  }
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!server_.is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

FaultyServer::~FaultyServer() {
  // The flag must come first. The listening thread ends after its workers do, and a worker inside
  // Hold or Trickle leaves its loop when it sees the flag; otherwise join() would wait forever.
  stopping_ = true;
  server_.stop();
  if (thread_.joinable()) {
    thread_.join();
  }
}

std::string FaultyServer::BaseUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

void FaultyServer::Put(const std::string& name, std::string bytes) {
  std::lock_guard lock(mutex_);
  files_[name] = std::move(bytes);
}

// The lock covers the lookup, not the use of the result: the reference lasts until Remove, and a
// Put under the same name changes what it shows. An unknown name throws std::out_of_range.
const std::string& FaultyServer::Get(const std::string& name) const {
  std::lock_guard lock(mutex_);
  return files_.at(name);
}

void FaultyServer::Remove(const std::string& name) {
  std::lock_guard lock(mutex_);
  files_.erase(name);
}

void FaultyServer::SetHandler(Handler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

std::vector<std::string> FaultyServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::string> FaultyServer::BatchNames(const httplib::Request& request) {
  std::vector<std::string> names;
  std::string list = request.get_param_value("files");
  std::size_t start = 0;
  for (;;) {
    const auto end = list.find(';', start);
    // For "a;b" the first round takes "a" and moves start to 2; the second finds no ";" and takes
    // the rest, "b". An empty list yields one empty name.
    names.push_back(list.substr(start, end - start));
    if (end == std::string::npos) {
      return names;
    }
    start = end + 1;
  }
}

void FaultyServer::AnswerNormally(const httplib::Request& request,
                                  httplib::Response& response) const {
  std::lock_guard lock(mutex_);
  // The pointer returned is into files_, so it may be used only while the lock above is held.
  auto lookup = [&](std::string name) -> const std::string* {
    std::replace(name.begin(), name.end(), '\\', '/');
    const auto it = files_.find(name);
    return it == files_.end() ? nullptr : &it->second;
  };
  if (request.method == "POST" && request.path == "/download.php") {
    std::string body;
    for (const auto& name : BatchNames(request)) {
      const std::string* bytes = lookup(name);
      // One missing name turns the whole batch into a 404; the bytes gathered so far are dropped.
      if (bytes == nullptr) {
        response.status = 404;
        response.set_content("no such file", "text/plain");
        return;
      }
      body += *bytes;
    }
    response.set_content(body, "application/octet-stream");
    return;
  }
  const std::string* bytes = lookup(request.path.substr(1));
  if (bytes == nullptr) {
    response.status = 404;
    response.set_content("<html><body>404 Not Found</body></html>", "text/html");
    return;
  }
  response.set_content(*bytes, "application/octet-stream");
}

void FaultyServer::Trickle(httplib::Response& response, std::string bytes, std::size_t piece,
                           std::chrono::milliseconds pause) const {
  // httplib calls this after the handler has returned, so the lambda owns the bytes. With 10 bytes
  // and a piece of 4 it sends 4, 4 and 2, then finishes at offset 10.
  response.set_chunked_content_provider(
      "application/octet-stream",
      [this, bytes = std::move(bytes), piece, pause](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= bytes.size()) {
          sink.done();
          return true;
        }
        if (offset > 0) {
          // The pause is slept in slices of 5 ms so that a stopping server is noticed soon.
          for (auto waited = std::chrono::milliseconds(0); waited < pause && !stopping_;
               waited += std::chrono::milliseconds(5)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        }
        if (stopping_) {
          // False makes httplib drop the connection without the closing chunk, so the client sees
          // an answer cut short.
          return false;
        }
        return sink.write(bytes.data() + offset, std::min(piece, bytes.size() - offset));
      });
}

void FaultyServer::Hold() const {
  while (!stopping_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void FaultyServer::Handle(const httplib::Request& request, httplib::Response& response) {
  Handler handler;
  {
    // The handler is copied under the lock but called outside it: AnswerNormally takes the same
    // mutex, which is not recursive, and a handler that holds its connection would block all
    // others.
    std::lock_guard lock(mutex_);
    std::string line = request.method + " " + request.path;
    if (request.method == "POST") {
      line += " " + request.get_param_value("files");
    }
    requests_.push_back(line);
    handler = handler_;
  }
  if (handler) {
    handler(request, response);
  } else {
    AnswerNormally(request, response);
  }
}

std::string Bzip2(const std::string& bytes, int level) {
  // Room for the worst case libbz2 names, one percent plus 600 bytes: 1000 bytes get 1610. The
  // call then sets `size` to the length really used.
  unsigned int size = static_cast<unsigned int>(bytes.size() + bytes.size() / 100 + 600);
  std::string out(size, '\0');
  if (BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(bytes.data()),
                               static_cast<unsigned int>(bytes.size()), level, 0, 0) != BZ_OK) {
    throw std::runtime_error("bzip2 failed");
  }
  out.resize(size);
  return out;
}

}  // namespace testing_support
