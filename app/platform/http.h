// HTTP: one request with headers, time-outs, a body size cap and the caller's redirect policy.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gareum::platform {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Which redirects a request follows, and how many at most.
struct HttpRedirects {
  enum class Follow { none, any, httpsOnly };
  Follow follow = Follow::none;
  int most = 0;

  // A redirect answer is returned as it is (its status and Location header).
  static HttpRedirects none() { return {Follow::none, 0}; }
  static HttpRedirects atMost(int most) { return {Follow::any, most}; }
  // Redirects to any other scheme than https fail the request.
  static HttpRedirects httpsOnly(int most) { return {Follow::httpsOnly, most}; }
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;  // http or https
  // Sent as given; no other header is added but those HTTP itself needs (Host, Content-Length).
  HttpHeaders headers;
  std::string body;
  // Seconds the request may stay without progress (no connection, no byte sent or received).
  double idleTimeout = 60.0;
  // Seconds the whole request may take; nothing: no limit beyond the idle one.
  std::optional<double> totalTimeout;
  // The largest body accepted; the transfer stops as soon as more arrives.
  std::optional<std::size_t> maxBodyBytes;
  HttpRedirects redirects;
  // A PEM file of the certificates that https peers are checked against, instead of the system's.
  std::optional<std::string> caFile;
};

enum class HttpError {
  none,
  invalidURL,        // not an http or https address the client can use
  connection,        // no connection, or it failed (name lookup, refusal, TLS, a cut-off reply)
  timedOut,          // idle or total time-out
  tooLarge,          // the body passed `maxBodyBytes`
  redirectRefused,   // a redirect the policy does not allow
  tooManyRedirects,  // more redirects than the policy allows
  other,
};

struct HttpResponse {
  HttpError error = HttpError::none;
  std::string message;  // what failed, in the HTTP library's words; empty on success
  long status = 0;      // the final answer's status code; 0 without an HTTP answer
  HttpHeaders headers;  // the final answer's headers, names as sent
  std::string body;
  std::string url;  // the address that gave the final answer

  bool ok() const { return error == HttpError::none; }
  // The first header of that name, compared without regard to case.
  std::optional<std::string> header(std::string_view name) const;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Performs the request on the calling thread (a background queue) and returns when it ends.
  virtual HttpResponse perform(const HttpRequest& request) = 0;
  // Performs the request in the background and calls `done` with the response on the main queue.
  virtual void send(HttpRequest request, std::function<void(HttpResponse)> done) = 0;
};

// The client in force: the Linux client unless another was installed.
HttpClient& httpClient();
// Installs `client`, which the caller keeps alive, and returns the one it replaces; nullptr puts the
// Linux client back.
HttpClient* installHttpClient(HttpClient* client);

}  // namespace gareum::platform
