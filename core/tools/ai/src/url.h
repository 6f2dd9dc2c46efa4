// URLs as libcurl reads them: the one parse behind every request and every reported location.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace gareum_ai::url {

struct HandleDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Handle = std::unique_ptr<CURLU, HandleDeleter>;

struct Url {
  Handle handle;       // what the transfer is given
  std::string scheme;  // lower case
  std::string host;    // lower case, without brackets
  std::string port;    // the scheme's default port when none is written
  bool explicit_port = false;
};

// The URL as libcurl reads it (`flags` are CURLU_ flags), or nothing when it refuses it.
std::optional<Url> parse(std::string_view text, unsigned flags = 0);

// Whether a request could go to the URL at all: http or https with a host.
bool is_web(const Url& url);

}  // namespace gareum_ai::url
