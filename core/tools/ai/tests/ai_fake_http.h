// A small HTTP/1.1 server on the loopback address that plays a provider (or a proxy) in tests.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace gareum_ai::testing {

// Accepts connections on one background thread, parses each request, records it, and sends back
// whatever the handler returns. Connections are served one after another, so a delayed answer
// holds up the next client. The record and the stop flag are shared with the test's thread under
// one mutex. The destructor sets the flag, wakes any delay and joins the thread. A test should
// check that the server is listening when it asks for a fixed port, since a failed bind leaves no
// thread running.
struct HttpRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case, in order
  std::string body;

  // Returns the first match. The stored names are in lower case and the comparison is exact, so
  // ask for "authorization", not "Authorization".
  std::optional<std::string> header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
      if (key == name)
        return value;
    }
    return std::nullopt;
  }
};

struct HttpResponse {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::chrono::milliseconds delay{0};
  bool hang_up = false;  // close without answering
};

class FakeHttpServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;

  // Listens on 127.0.0.1 at `port`, or at an ephemeral port when it is 0.
  explicit FakeHttpServer(Handler handler, std::uint16_t port = 0) : handler_(std::move(handler)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    // Lets a fixed port be bound again while closed connections from an earlier server still
    // linger on it.
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 16) != 0) {
      // On failure no thread is started and the descriptor goes back to -1, which is what
      // listening() and the destructor look at.
      close(listener_);
      listener_ = -1;
      return;
    }
    // With port 0 the system chose the number, so it has to be read back before base() can be
    // used.
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }

  ~FakeHttpServer() {
    {
      // Set under the mutex so that a delay which has just tested the flag and is about to sleep
      // cannot miss the wake-up. The listener is closed only after the join, because the thread
      // still polls it until then.
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
      thread_.join();
    if (listener_ >= 0)
      close(listener_);
  }

  bool listening() const { return listener_ >= 0; }
  std::uint16_t port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  std::vector<HttpRequest> requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  void serve() {
    for (;;) {
      pollfd fd{listener_, POLLIN, 0};
      // The short timeout lets the loop notice the stop flag within about 20 ms even when no
      // client connects.
      int ready = poll(&fd, 1, 20);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_)
          return;
      }
      if (ready <= 0)
        continue;
      int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0)
        continue;
      handle(connection);
      close(connection);
    }
  }

  static std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
  }

  bool read_more(int connection, std::string& buffer) {
    pollfd fd{connection, POLLIN, 0};
    if (poll(&fd, 1, 5000) <= 0)
      return false;
    char chunk[65536];
    ssize_t got = recv(connection, chunk, sizeof chunk, 0);
    if (got <= 0)
      return false;
    buffer.append(chunk, static_cast<std::size_t>(got));
    return true;
  }

  void handle(int connection) {
    std::string buffer;
    std::size_t end;
    // The header block may arrive in several pieces, so reading goes on until the blank line is in
    // the buffer. A client that closes or stays silent for 5 seconds first is dropped and leaves
    // no record.
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
      if (!read_more(connection, buffer))
        return;
    }
    HttpRequest request;
    std::string head = buffer.substr(0, end);
    std::size_t line_end = head.find("\r\n");
    std::string request_line = head.substr(0, line_end);
    std::size_t space = request_line.find(' ');
    request.method = request_line.substr(0, space);
    // The target lies between the first and the last space: in "GET /a HTTP/1.1" these are at 3
    // and 6, giving 2 characters from position 4, "/a".
    request.target = request_line.substr(space + 1, request_line.rfind(' ') - space - 1);
    std::size_t content_length = 0;
    // pos stands on the line break before each header, so the text starts 2 further on. For "GET
    // /a HTTP/1.1\r\nHost: h" pos is 15 and the header starts at 17. A request line alone gives
    // npos and skips the loop.
    for (std::size_t pos = line_end; pos != std::string::npos && pos < head.size();) {
      std::size_t start = pos + 2;
      std::size_t next = head.find("\r\n", start);
      std::string header = head.substr(start, next == std::string::npos ? std::string::npos : next - start);
      std::size_t colon = header.find(':');
      if (colon != std::string::npos) {
        std::string name = lower(header.substr(0, colon));
        std::string value = header.substr(colon + 1);
        if (value.starts_with(' '))
          value.erase(0, 1);  // the one space after the colon
        if (name == "content-length")
          content_length = std::stoul(value);
        request.headers.emplace_back(name, value);
      }
      pos = next;
    }
    // Bytes read past the blank line are the start of the body and must stay in the buffer.
    buffer.erase(0, end + 4);
    while (buffer.size() < content_length) {
      if (!read_more(connection, buffer))
        break;
    }
    request.body = buffer.substr(0, content_length);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Recorded before the handler and any delay, so a request that times out or is hung up on
      // still counts.
      requests_.push_back(request);
    }
    HttpResponse response = handler_(request);
    if (response.delay.count() > 0) {
      std::unique_lock<std::mutex> lock(mutex_);
      // Waiting releases the mutex, so requests() still works during a delay and the destructor
      // can cut it short.
      wake_.wait_for(lock, response.delay, [this] { return stopping_; });
      if (stopping_)
        return;
    }
    if (response.hang_up)
      return;
    std::string reply = "HTTP/1.1 " + std::to_string(response.status) + " Fake\r\n";
    reply += "Content-Length: " + std::to_string(response.body.size()) + "\r\nConnection: close\r\n";
    for (const auto& [name, value] : response.headers)
      reply += name + ": " + value + "\r\n";
    reply += "\r\n" + response.body;
    for (std::size_t sent = 0; sent < reply.size();) {
      // A client that gave up has closed its end; without MSG_NOSIGNAL the write could kill the
      // test process with SIGPIPE.
      ssize_t put = send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
      if (put <= 0)
        return;
      sent += static_cast<std::size_t>(put);
    }
  }

  Handler handler_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::vector<HttpRequest> requests_;
};

}  // namespace gareum_ai::testing

namespace gareum_ai::testing {

// Serves the given responses in order, repeating the last one.
inline FakeHttpServer::Handler in_order(std::vector<HttpResponse> responses) {
  // The list and the counter sit behind shared pointers because std::function may copy the lambda,
  // and every copy must advance the same position.
  auto shared = std::make_shared<std::vector<HttpResponse>>(std::move(responses));
  auto next = std::make_shared<std::size_t>(0);
  return [shared, next](const HttpRequest&) {
    // With two responses, calls one to four get indexes 0, 1, 1 and 1. The list must not be empty,
    // since size() - 1 would then wrap around.
    std::size_t index = std::min(*next, shared->size() - 1);
    ++*next;
    return (*shared)[index];
  };
}

inline HttpResponse json_response(const nlohmann::json& body, int status = 200) {
  return HttpResponse{status, body.dump(), {{"Content-Type", "application/json"}}};
}

inline HttpResponse chat_answer(const std::string& content, const std::string& model = "served-model") {
  return json_response(
      {{"choices", {{{"message", {{"role", "assistant"}, {"content", content}}}}}}, {"model", model}});
}

}  // namespace gareum_ai::testing
