// URLs as libcurl reads them.
#include "url.h"

namespace gareum_ai::url {
namespace {

// Splits a URL into scheme, host and port by asking libcurl, so that what the program checks is
// what the transfer will use. parse() keeps the curl handle together with the strings read from
// it, and is_web() judges those strings.
std::string part(CURLU* url, CURLUPart which, unsigned flags = 0) {
  char* value = nullptr;
  if (curl_url_get(url, which, &value, flags) != CURLUE_OK || value == nullptr)
    return {};
  std::string out = value;
  curl_free(value);
  return out;
}

std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

std::optional<Url> parse(std::string_view text, unsigned flags) {
  // c_str() would end at an embedded NUL, and libcurl would parse only the text before it.
  if (text.find('\0') != std::string_view::npos)
    return std::nullopt;
  Handle handle(curl_url());
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, std::string(text).c_str(), flags) != CURLUE_OK) {
    return std::nullopt;
  }
  Url url;
  url.scheme = lower_ascii(part(handle.get(), CURLUPART_SCHEME));
  url.host = lower_ascii(part(handle.get(), CURLUPART_HOST));
  // An IPv6 host comes with brackets: "[::1]" becomes "::1".
  if (url.host.size() >= 2 && url.host.front() == '[' && url.host.back() == ']') {
    url.host = url.host.substr(1, url.host.size() - 2);
  }
  url.explicit_port = !part(handle.get(), CURLUPART_PORT).empty();
  url.port = part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  url.handle = std::move(handle);
  return url;
}

bool is_web(const Url& url) {
  return (url.scheme == "http" || url.scheme == "https") && !url.host.empty();
}

}  // namespace gareum_ai::url
