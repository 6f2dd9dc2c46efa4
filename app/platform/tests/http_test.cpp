// HTTP: the libcurl client against a small server of the test's own on 127.0.0.1, and the fake.
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "platform/http.h"
#include "platform/http_fake.h"
#include "platform/main_queue.h"
#include "platform/main_queue_fake.h"
#include "platform/tests/loopback_listener.h"
#include "unique_fd.h"

namespace gareum::platform {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// 1,048,576 bytes, the cap on both sides of which the size tests probe.
constexpr std::size_t kMiB = 1 << 20;

// One connection at a time on 127.0.0.1: reads a request, lets `respond` answer it, closes.
class LoopbackServer {
 public:
  using Respond = std::function<void(int socket, const std::string& path, const LoopbackServer& server)>;

  // The thread starts in the body, once all members are built, because serve() uses the listener,
  // the mutex and the request list at once.
  explicit LoopbackServer(Respond respond) : respond_(std::move(respond)) {
    EXPECT_NE(listener_.port(), 0);
    thread_ = std::thread([this] { serve(); });
  }

  // The order matters: stop() ends a waiting accept and releases a handler in holdUntilStopped().
  // Joining first would wait for a thread that has no reason to finish. The members are destroyed
  // only after the thread is gone.
  ~LoopbackServer() {
    listener_.stop();
    thread_.join();
  }

  int port() const { return listener_.port(); }
  std::string url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port()) + std::string(path);
  }

  // Every request received: its head and its body.
  std::vector<std::string> requests() const {
    // The server thread appends while the test thread reads, so the copy is taken under the lock.
    std::lock_guard lock(mutex_);
    return requests_;
  }

  // Blocks a handler until the server stops.
  void holdUntilStopped() const { listener_.holdUntilStopped(); }

  // Each line in `headers` must bring its own "\r\n". With `length` false no Content-Length is
  // sent, and the client finds the end of the body only by the connection closing.
  static void answer(int socket,
                     std::string_view status,
                     std::string_view headers,
                     std::string_view body,
                     bool length = true) {
    std::string reply =
        "HTTP/1.1 " + std::string(status) + "\r\nConnection: close\r\n" + std::string(headers);
    if (length)
      reply += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    reply += "\r\n";
    reply += body;
    // The client may hang up early (a body over its cap): no SIGPIPE, and what is left is dropped.
    for (std::size_t sent = 0; sent < reply.size();) {
      // send may take only part of the reply, which is usual for a megabyte body, so the loop goes
      // on from the first unsent byte.
      ssize_t count = ::send(socket, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
      if (count <= 0)
        return;
      sent += static_cast<std::size_t>(count);
    }
  }

 private:
  bool stopped() const { return listener_.stopped(); }

  // Runs on the server thread until accept() yields an invalid descriptor after stop(). Each pass
  // handles one request, and the connection closes when `connection` goes out of scope.
  void serve() {
    while (true) {
      UniqueFd connection = listener_.accept();
      if (!connection.valid())
        return;
      std::string request;
      std::size_t end;
      // A read can end anywhere, even inside the blank line that ends the head, so the whole text
      // gathered so far is searched again after each one.
      while ((end = request.find("\r\n\r\n")) == std::string::npos && !stopped()) {
        char buffer[4096];
        ssize_t count = ::recv(connection.get(), buffer, sizeof buffer, 0);
        if (count <= 0)
          break;
        request.append(buffer, static_cast<std::size_t>(count));
      }
      // The peer left, or the server stopped, before a full head arrived. Such a connection is
      // neither recorded nor answered.
      if (end == std::string::npos)
        continue;
      std::size_t length = 0;
      // Only a match before the blank line counts, so the same words in a body are ignored. The 16
      // skips "Content-Length: " itself. A request without the header keeps length 0.
      if (std::size_t at = request.find("Content-Length: "); at != std::string::npos && at < end)
        length = std::stoul(request.substr(at + 16));
      // Part of the body may have arrived with the head, so the total is what counts: head, 4
      // bytes of blank line, then the body. For {"a":1} that means 7 bytes after the blank line.
      while (request.size() < end + 4 + length) {
        char buffer[4096];
        ssize_t count = ::recv(connection.get(), buffer, sizeof buffer, 0);
        if (count <= 0)
          break;
        request.append(buffer, static_cast<std::size_t>(count));
      }
      {
        // Recorded before the answer goes out, so a client that has its answer will find its
        // request in requests(). The lock ends with this block, because the handler may hold on
        // until the server stops.
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
      }
      std::size_t space = request.find(' ');
      // The path lies between the first two spaces. In "GET /dictionary.txt HTTP/1.1" these are at
      // 3 and 19, which gives 15 characters from position 4.
      std::string path = request.substr(space + 1, request.find(' ', space + 1) - space - 1);
      respond_(connection.get(), path, *this);
    }
  }

  Respond respond_;
  gareum::test::LoopbackListener listener_;
  // Guards requests_, which both threads use; mutable so that the const requests() can lock it.
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

class Http : public ::testing::Test {
 protected:
  // The loopback server is reached directly, whatever proxy the machine names.
  static void SetUpTestSuite() {
    ::setenv("no_proxy", "*", 1);
    ::setenv("NO_PROXY", "*", 1);
  }
};

TEST_F(Http, SendsOnlyTheGivenHeadersAndReturnsTheAnswer) {
  LoopbackServer server([](int socket, const std::string& path, const LoopbackServer&) {
    // The path goes back in a header so that the test can see what the server parsed. The two
    // spaces in the body must survive unchanged.
    LoopbackServer::answer(socket, "200 OK", "X-Served: " + path + "\r\n", "keep  Gareum\n");
  });
  HttpRequest get;
  get.url = server.url("/dictionary.txt");
  get.headers = {{"User-Agent", "Gareum/0.1.0 (dictionary)"}};
  get.idleTimeout = 15;
  HttpResponse response = httpClient().perform(get);
  ASSERT_TRUE(response.ok()) << response.message;
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "keep  Gareum\n");
  // The server sent "X-Served", so finding it as "x-served" shows that header names are looked up
  // without regard to case.
  EXPECT_EQ(response.header("x-served"), "/dictionary.txt");
  // "keep  Gareum\n" is 4 + 2 + 6 + 1 = 13 bytes.
  EXPECT_EQ(response.header("content-length"), "13");
  EXPECT_EQ(response.url, get.url);

  HttpRequest post;
  post.method = "POST";
  post.url = server.url("/v1/messages");
  post.headers = {{"Content-Type", "application/json"}};
  post.body = R"({"a":1})";
  ASSERT_TRUE(httpClient().perform(post).ok());

  std::vector<std::string> requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_THAT(requests[0], StartsWith("GET /dictionary.txt HTTP/1.1\r\n"));
  EXPECT_THAT(requests[0], HasSubstr("\r\nUser-Agent: Gareum/0.1.0 (dictionary)\r\n"));
  EXPECT_THAT(requests[0], Not(HasSubstr("Accept")));
  EXPECT_THAT(requests[1], StartsWith("POST /v1/messages HTTP/1.1\r\n"));
  EXPECT_THAT(requests[1], HasSubstr("\r\n\r\n{\"a\":1}"));
}

TEST_F(Http, SizeCapTakesTheLimitAndStopsOneBytePast) {
  LoopbackServer server([](int socket, const std::string& path, const LoopbackServer&) {
    // "/<size>/<declared or streamed>"
    std::size_t size = std::stoul(path.substr(1));
    bool declared = path.ends_with("/declared");
    // Without a declared length the client cannot refuse up front and has to count the bytes as
    // they arrive, so both ways of enforcing the cap are exercised.
    LoopbackServer::answer(socket, "200 OK", "", std::string(size, 'x'), declared);
  });
  for (const char* kind : {"declared", "streamed"}) {
    for (std::size_t size : {kMiB, kMiB + 1}) {
      SCOPED_TRACE(std::string(kind) + " " + std::to_string(size));
      HttpRequest request;
      request.url = server.url("/" + std::to_string(size) + "/" + kind);
      request.maxBodyBytes = kMiB;
      HttpResponse response = httpClient().perform(request);
      // The cap is inclusive: 1,048,576 bytes are delivered in full, and 1,048,577 give tooLarge.
      if (size == kMiB) {
        ASSERT_TRUE(response.ok()) << response.message;
        EXPECT_EQ(response.body.size(), kMiB);
      } else {
        EXPECT_EQ(response.error, HttpError::tooLarge) << response.message;
      }
    }
  }
}

TEST_F(Http, AStatusOtherThan200IsAnAnswerNotAnError) {
  LoopbackServer server([](int socket, const std::string&, const LoopbackServer&) {
    // A 304 has no body, so no length is sent either. ok() speaks only of the exchange, and the
    // caller has to look at the status.
    LoopbackServer::answer(socket, "304 Not Modified", "", "", false);
  });
  HttpRequest request;
  request.url = server.url("/");
  HttpResponse response = httpClient().perform(request);
  EXPECT_TRUE(response.ok()) << response.message;
  EXPECT_EQ(response.status, 304);
  EXPECT_EQ(response.body, "");
}

TEST_F(Http, RedirectsFollowTheCallersPolicy) {
  LoopbackServer server([](int socket, const std::string& path, const LoopbackServer&) {
    if (path == "/a")
      LoopbackServer::answer(socket, "302 Found", "Location: /b\r\n", "moved");
    else if (path == "/b")
      LoopbackServer::answer(socket, "301 Moved Permanently", "Location: /c\r\n", "");
    else
      LoopbackServer::answer(socket, "200 OK", "", "end");
  });
  struct Case {
    HttpRedirects redirects;
    HttpError error;
    long status;
    std::string body;
  };
  // The chain is /a (302) to /b (301) to /c (200). Two hops reach the end; with one allowed, the
  // client stops at /b and reports its 301. httpsOnly refuses the first hop because the target is
  // plain http. Only none() treats the redirect as an ordinary answer and keeps the body "moved".
  const Case cases[] = {
      {HttpRedirects::none(), HttpError::none, 302, "moved"},
      {HttpRedirects::atMost(2), HttpError::none, 200, "end"},
      {HttpRedirects::atMost(1), HttpError::tooManyRedirects, 301, ""},
      {HttpRedirects::httpsOnly(5), HttpError::redirectRefused, 302, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.redirects.follow) * 10 + c.redirects.most);
    HttpRequest request;
    request.url = server.url("/a");
    request.redirects = c.redirects;
    HttpResponse response = httpClient().perform(request);
    EXPECT_EQ(response.error, c.error) << response.message;
    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(response.body, c.body);
  }
  HttpRequest none;
  none.url = server.url("/a");
  // A request that sets no policy does not follow either, which leaves the Location header for the
  // caller to read.
  EXPECT_EQ(httpClient().perform(none).header("Location"), "/b");
}

TEST_F(Http, ARequestWithoutProgressTimesOut) {
  for (bool idle : {true, false}) {
    SCOPED_TRACE(idle);
    // The handler never answers and waits for the server to stop. As the server lives inside the
    // loop, its destructor releases the handler at the end of each pass.
    LoopbackServer silent(
        [](int, const std::string&, const LoopbackServer& server) { server.holdUntilStopped(); });
    HttpRequest request;
    request.url = silent.url("/slow");
    // Only one limit is short in each pass. In the second, the idle limit of 60 s is far off, so
    // the total limit of 0.3 s must be what ends the request.
    request.idleTimeout = idle ? 0.3 : 60.0;
    if (!idle)
      request.totalTimeout = 0.3;
    auto start = std::chrono::steady_clock::now();
    HttpResponse response = httpClient().perform(request);
    // Not at once; the library's own timer may round the 0.3 s down by a little.
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.2);
    EXPECT_EQ(response.error, HttpError::timedOut) << response.message;
    EXPECT_FALSE(response.message.empty());
  }
}

TEST_F(Http, RefusedConnectionsAndUnusableAddressesAreErrors) {
  int port;
  {
    // This server exists only to obtain a port that was just free. Leaving the block closes it, so
    // the connection tried below is refused.
    LoopbackServer closed([](int, const std::string&, const LoopbackServer&) {});
    port = closed.port();
  }
  struct Case {
    std::string url;
    HttpError error;
  };
  // The ftp address is well formed but still counts as invalidURL, like the one with a space in
  // its host. In all three cases no answer arrived, so the status stays 0.
  const Case cases[] = {
      {"http://127.0.0.1:" + std::to_string(port) + "/", HttpError::connection},
      {"ftp://127.0.0.1/file", HttpError::invalidURL},
      {"http://exa mple/", HttpError::invalidURL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    HttpRequest request;
    request.url = c.url;
    HttpResponse response = httpClient().perform(request);
    EXPECT_EQ(response.error, c.error) << response.message;
    EXPECT_EQ(response.status, 0);
  }
}

TEST_F(Http, SendDeliversTheAnswerOnTheMainQueue) {
  LoopbackServer server([](int socket, const std::string&, const LoopbackServer&) {
    LoopbackServer::answer(socket, "200 OK", "", "ok");
  });
  // No fake queue exists in this test, so this is the real one and run() blocks this thread until
  // something calls stop().
  MainQueue& queue = mainQueue();
  std::optional<HttpResponse> delivered;
  bool onMain = false;
  HttpRequest request;
  request.url = server.url("/");
  // The callback writes to locals by reference, which holds because run() does not return before
  // the callback has called stop().
  httpClient().send(request, [&](HttpResponse response) {
    delivered = std::move(response);
    onMain = queue.isCurrent();
    queue.stop();
  });
  queue.run();
  ASSERT_TRUE(delivered);
  EXPECT_EQ(delivered->body, "ok");
  EXPECT_TRUE(onMain);
}

TEST_F(Http, FakeAnswersByAddressAfterItsDelayAndRecordsTheRequests) {
  FakeMainQueue queue;
  // Constructing the fake is enough to make httpClient() return it, so code under test needs no
  // extra wiring.
  FakeHttpClient fake;
  EXPECT_EQ(&httpClient(), &fake);
  fake.answer("https://example.org/dict.txt", FakeHttpClient::reply(200, "keep  Gareum\n"), 2.0);
  fake.answer("https://example.org/big", FakeHttpClient::reply(200, std::string(kMiB + 1, 'x')));

  std::vector<HttpResponse> answers;
  auto collect = [&](HttpResponse response) { answers.push_back(std::move(response)); };
  HttpRequest request;
  request.url = "https://example.org/dict.txt";
  request.headers = {{"User-Agent", "Gareum/0.1.0 (dictionary)"}};
  httpClient().send(request, collect);
  // The delay of 2.0 s runs on the fake queue's clock: nothing at 1.999, and the answer once the
  // last 0.001 is added. No real time passes.
  queue.advance(1.999);
  EXPECT_TRUE(answers.empty());
  queue.advance(0.001);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].body, "keep  Gareum\n");
  EXPECT_EQ(answers[0].url, "https://example.org/dict.txt");

  HttpRequest big;
  big.url = "https://example.org/big";
  big.maxBodyBytes = kMiB;
  // The fake applies the request's size cap too, here to a body one byte over it.
  EXPECT_EQ(httpClient().perform(big).error, HttpError::tooLarge);
  HttpRequest unknown;
  unknown.url = "https://example.org/none";
  // An address without a prepared answer acts like a failed connection. It is still recorded,
  // which makes it the third request below.
  EXPECT_EQ(httpClient().perform(unknown).error, HttpError::connection);

  std::vector<HttpRequest> requests = fake.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].headers, request.headers);
  EXPECT_EQ(requests[2].url, "https://example.org/none");
}

}  // namespace
}  // namespace gareum::platform
