// Address checks, and the opener the framework's links and settings buttons go through.
#include "framework/address.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/curl_library.h"

namespace gareum::app {

namespace {

// Tests whether a text is an address and forwards opening to one replaceable function shared by
// the whole process. isWebAddress() runs the cheap character test of isAddress() first and only
// then lets libcurl parse the text. openURL() checks nothing itself: it hands the address to the
// installed function, or returns false when that is empty.
OlgaeURLOpener& opener() {
  static OlgaeURLOpener installed;
  return installed;
}

bool isSchemeCharacter(char c) {
  // std::isalnum is undefined for negative values, which a plain char can hold for non-ASCII
  // bytes, hence the cast.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

}  // namespace

bool isAddress(std::string_view text) {
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
    return false;
  std::string_view scheme = text.substr(0, colon);
  if (!std::all_of(scheme.begin(), scheme.end(), isSchemeCharacter))
    return false;
  return std::none_of(text.begin(), text.end(), [](char c) {
    unsigned char byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
  });
}

bool isWebAddress(std::string_view text) {
  if (!isAddress(text))
    return false;
  const platform::CurlLibrary* curl = platform::curlLibrary();
  if (curl == nullptr)
    return false;
  CURLU* address = curl->url();
  if (address == nullptr)
    return false;
  bool web = false;
  // A string_view need not end in a null character, but libcurl expects a C string.
  std::string whole(text);
  if (curl->url_set(address, CURLUPART_URL, whole.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl->url_get(address, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl->url_get(address, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
      std::string_view name(scheme);
      web = (name == "http" || name == "https") && host[0] != '\0';
    }
    // Freed outside the inner test because the scheme may have been allocated even when reading
    // the host failed. curl_free accepts null.
    curl->free(scheme);
    curl->free(host);
  }
  curl->url_cleanup(address);
  return web;
}

OlgaeURLOpener installURLOpener(OlgaeURLOpener replacement) {
  return std::exchange(opener(), std::move(replacement));
}

bool openURL(const std::string& address) {
  const OlgaeURLOpener& open = opener();
  return open && open(address);
}

}  // namespace gareum::app
