// An HTTP client for tests: scripted answers by address, and a record of the requests.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/http.h"

namespace gareum::platform {

// Installed for its lifetime; puts back the client it replaced when it goes. An address without a
// scripted answer fails with a connection error. A scripted body over the request's size cap fails
// with `tooLarge`, as the real client does; redirect answers are returned as they are.
class FakeHttpClient final : public HttpClient {
 public:
  FakeHttpClient();
  ~FakeHttpClient() override;
  FakeHttpClient(const FakeHttpClient&) = delete;
  FakeHttpClient& operator=(const FakeHttpClient&) = delete;

  // From now on `url` is answered with `response`, which send() delivers `delay` seconds after the
  // request on the main queue's clock.
  void answer(const std::string& url, HttpResponse response, double delay = 0);
  // A plain answer: the status and the body, with no headers.
  static HttpResponse reply(long status, std::string body);
  std::vector<HttpRequest> requests() const;

  HttpResponse perform(const HttpRequest& request) override;
  void send(HttpRequest request, std::function<void(HttpResponse)> done) override;

 private:
  struct Script {
    HttpResponse response;
    double delay = 0;
  };
  Script answerFor(const HttpRequest& request);

  HttpClient* replaced_;
  mutable std::mutex mutex_;
  std::map<std::string, Script> scripts_;
  std::vector<HttpRequest> requests_;
};

}  // namespace gareum::platform
