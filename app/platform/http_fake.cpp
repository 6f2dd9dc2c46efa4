// The HTTP client for tests.
#include "platform/http_fake.h"

#include <memory>

#include "platform/main_queue.h"

namespace gareum::platform {

FakeHttpClient::FakeHttpClient() : replaced_(installHttpClient(this)) {}

FakeHttpClient::~FakeHttpClient() {
  installHttpClient(replaced_);
}

void FakeHttpClient::answer(const std::string& url, HttpResponse response, double delay) {
  std::lock_guard lock(mutex_);
  if (response.url.empty())
    response.url = url;
  scripts_[url] = {std::move(response), delay};
}

HttpResponse FakeHttpClient::reply(long status, std::string body) {
  HttpResponse response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

std::vector<HttpRequest> FakeHttpClient::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

FakeHttpClient::Script FakeHttpClient::answerFor(const HttpRequest& request) {
  std::lock_guard lock(mutex_);
  requests_.push_back(request);
  auto found = scripts_.find(request.url);
  if (found == scripts_.end()) {
    HttpResponse none;
    none.error = HttpError::connection;
    none.message = "no answer scripted for " + request.url;
    return {std::move(none), 0};
  }
  Script script = found->second;
  if (script.response.ok() && request.maxBodyBytes && script.response.body.size() > *request.maxBodyBytes) {
    script.response.error = HttpError::tooLarge;
    script.response.message = "body over the size cap";
    script.response.body.clear();
  }
  return script;
}

HttpResponse FakeHttpClient::perform(const HttpRequest& request) {
  return answerFor(request).response;
}

void FakeHttpClient::send(HttpRequest request, std::function<void(HttpResponse)> done) {
  Script script = answerFor(request);
  auto response = std::make_shared<HttpResponse>(std::move(script.response));
  mainQueue().after(script.delay, [response, done = std::move(done)] { done(std::move(*response)); });
}

}  // namespace gareum::platform
