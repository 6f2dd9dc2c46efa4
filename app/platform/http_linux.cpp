// HTTP on Linux over libcurl, loaded at the first request; and the client in force.
#include <strings.h>
#include <chrono>
#include <cmath>
#include <mutex>

#include "platform/curl_library.h"
#include "platform/http.h"
#include "platform/installed.h"
#include "platform/main_queue.h"

namespace gareum::platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

// One transfer: the easy handle, its header list and what the callbacks gather.
class Transfer {
 public:
  Transfer(const CurlLibrary& curl, const HttpRequest& request)
      : curl_(curl), request_(request), easy_(curl_.easy_init()) {
    lastProgress_ = SteadyClock::now();
  }
  ~Transfer() {
    curl_.slist_free_all(headerList_);
    if (easy_ != nullptr)
      curl_.easy_cleanup(easy_);
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  HttpResponse perform() {
    if (easy_ == nullptr)
      return failed(HttpError::other, "the HTTP library could not start a transfer");
    configure();
    CURLcode code = curl_.easy_perform(easy_);
    HttpResponse& response = response_;
    curl_.easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &response.status);
    char* url = nullptr;
    if (curl_.easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url != nullptr)
      response.url = url;
    if (code == CURLE_OK)
      return std::move(response);
    std::string message = errorText_[0] != '\0' ? errorText_ : curl_.easy_strerror(code);
    return failed(errorFor(code), message);
  }

 private:
  HttpResponse failed(HttpError error, std::string message) {
    HttpResponse response;
    response.error = error;
    response.message = std::move(message);
    response.status = response_.status;
    response.url = response_.url;
    response.headers = std::move(response_.headers);
    return response;
  }

  HttpError errorFor(CURLcode code) const {
    if (tooLarge_ || code == CURLE_FILESIZE_EXCEEDED)
      return HttpError::tooLarge;
    if (idle_ || code == CURLE_OPERATION_TIMEDOUT)
      return HttpError::timedOut;
    switch (code) {
      case CURLE_URL_MALFORMAT:
        return HttpError::invalidURL;
      case CURLE_UNSUPPORTED_PROTOCOL:
        // Before any answer the address itself was refused; after a redirect answer, its target.
        return response_.status >= 300 && response_.status < 400 ? HttpError::redirectRefused
                                                                 : HttpError::invalidURL;
      case CURLE_TOO_MANY_REDIRECTS:
        return HttpError::tooManyRedirects;
      case CURLE_COULDNT_RESOLVE_PROXY:
      case CURLE_COULDNT_RESOLVE_HOST:
      case CURLE_COULDNT_CONNECT:
      case CURLE_SEND_ERROR:
      case CURLE_RECV_ERROR:
      case CURLE_GOT_NOTHING:
      case CURLE_PARTIAL_FILE:
      case CURLE_SSL_CONNECT_ERROR:
      case CURLE_PEER_FAILED_VERIFICATION:
      case CURLE_SSL_CACERT_BADFILE:
      case CURLE_HTTP2:
      case CURLE_HTTP2_STREAM:
      case CURLE_WEIRD_SERVER_REPLY:
        return HttpError::connection;
      default:
        return HttpError::other;
    }
  }

  static long milliseconds(double seconds) {
    return static_cast<long>(std::clamp(std::ceil(seconds * 1000), 1.0, 86'400'000.0));
  }

  void configure() {
    curl_.easy_setopt(easy_, CURLOPT_URL, request_.url.c_str());
    curl_.easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_.easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorText_);
    curl_.easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    if (request_.method == "GET") {
      curl_.easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    } else {
      curl_.easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, request_.method.c_str());
    }
    if (!request_.body.empty() || request_.method == "POST" || request_.method == "PUT") {
      curl_.easy_setopt(easy_, CURLOPT_POSTFIELDS, request_.body.data());
      curl_.easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
    }

    bool accept = false;
    for (const auto& [name, value] : request_.headers) {
      accept = accept || strcasecmp(name.c_str(), "Accept") == 0;
      headerList_ = curl_.slist_append(headerList_, (name + ": " + value).c_str());
    }
    if (!accept)
      headerList_ = curl_.slist_append(headerList_, "Accept:");  // no header the caller did not give
    if (!request_.body.empty())
      headerList_ = curl_.slist_append(headerList_, "Expect:");
    curl_.easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);

    switch (request_.redirects.follow) {
      case HttpRedirects::Follow::none:
        curl_.easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
        break;
      case HttpRedirects::Follow::any:
      case HttpRedirects::Follow::httpsOnly:
        curl_.easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
        curl_.easy_setopt(easy_, CURLOPT_MAXREDIRS, static_cast<long>(std::max(request_.redirects.most, 0)));
        curl_.easy_setopt(
            easy_, CURLOPT_REDIR_PROTOCOLS_STR,
            request_.redirects.follow == HttpRedirects::Follow::httpsOnly ? "https" : "http,https");
        break;
    }

    if (request_.caFile) {
      curl_.easy_setopt(easy_, CURLOPT_CAINFO, request_.caFile->c_str());
      curl_.easy_setopt(easy_, CURLOPT_CAPATH, nullptr);  // the system's folder of certificates is not read
    }

    curl_.easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(request_.idleTimeout));
    if (request_.totalTimeout)
      curl_.easy_setopt(easy_, CURLOPT_TIMEOUT_MS, milliseconds(*request_.totalTimeout));
    curl_.easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
    curl_.easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    curl_.easy_setopt(easy_, CURLOPT_XFERINFODATA, this);

    if (request_.maxBodyBytes)
      curl_.easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(*request_.maxBodyBytes));
    curl_.easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_.easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_.easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_.easy_setopt(easy_, CURLOPT_HEADERDATA, this);
  }

  static size_t onBody(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    std::size_t bytes = size * count;
    const std::optional<std::size_t>& most = transfer->request_.maxBodyBytes;
    if (most && bytes > *most - std::min(*most, transfer->response_.body.size())) {
      transfer->tooLarge_ = true;
      return 0;  // a short count stops the transfer at once
    }
    transfer->response_.body.append(data, bytes);
    return bytes;
  }

  static size_t onHeader(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    std::string_view line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
      line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
      // A new answer (after a redirect or an interim one): only the last one's headers count.
      transfer->response_.headers.clear();
      transfer->response_.body.clear();
    } else if (std::size_t colon = line.find(':'); colon != std::string_view::npos) {
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
      transfer->response_.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    return size * count;
  }

  // Ends the transfer once it made no progress for the idle time-out.
  static int onProgress(void* context,
                        curl_off_t downTotal,
                        curl_off_t down,
                        curl_off_t upTotal,
                        curl_off_t up) {
    auto* transfer = static_cast<Transfer*>(context);
    (void)downTotal;
    (void)upTotal;
    SteadyClock::time_point now = SteadyClock::now();
    if (down != transfer->lastDown_ || up != transfer->lastUp_) {
      transfer->lastDown_ = down;
      transfer->lastUp_ = up;
      transfer->lastProgress_ = now;
      return 0;
    }
    if (std::chrono::duration<double>(now - transfer->lastProgress_).count() >=
        transfer->request_.idleTimeout) {
      transfer->idle_ = true;
      return 1;
    }
    return 0;
  }

  const CurlLibrary& curl_;
  const HttpRequest& request_;
  CURL* easy_;
  curl_slist* headerList_ = nullptr;
  char errorText_[CURL_ERROR_SIZE] = {};
  HttpResponse response_;
  bool tooLarge_ = false;
  bool idle_ = false;
  curl_off_t lastDown_ = 0;
  curl_off_t lastUp_ = 0;
  SteadyClock::time_point lastProgress_;
};

class LinuxHttpClient final : public HttpClient {
 public:
  HttpResponse perform(const HttpRequest& request) override {
    const CurlLibrary* curl = curlLibrary();
    if (curl == nullptr) {
      HttpResponse response;
      response.error = HttpError::other;
      response.message = "the HTTP library could not be loaded: " + curlLoadError();
      return response;
    }
    static std::once_flag once;
    std::call_once(once, [curl] { curl->global_init(CURL_GLOBAL_DEFAULT); });
    return Transfer(*curl, request).perform();
  }

  void send(HttpRequest request, std::function<void(HttpResponse)> done) override {
    mainQueue().globalQueue().async([this, request = std::move(request), done = std::move(done)]() mutable {
      auto response = std::make_shared<HttpResponse>(perform(request));
      mainQueue().async([response, done = std::move(done)] { done(std::move(*response)); });
    });
  }
};

HttpClient& linuxClient() {
  static LinuxHttpClient client;
  return client;
}

Installed<HttpClient> current(&linuxClient);

}  // namespace

std::optional<std::string> HttpResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0)
      return value;
  return std::nullopt;
}

HttpClient& httpClient() {
  return current.get();
}

HttpClient* installHttpClient(HttpClient* client) {
  return current.install(client);
}

}  // namespace gareum::platform
