// libcurl loaded on first use, so that a start that makes no request and checks no address maps
// neither it nor the libraries it needs.
#pragma once

#include <curl/curl.h>

#include <string>

namespace gareum::platform {

// The functions of libcurl the application uses.
struct CurlLibrary {
  CURLcode (*global_init)(long flags);
  CURL* (*easy_init)();
  void (*easy_cleanup)(CURL* easy);
  CURLcode (*easy_setopt)(CURL* easy, CURLoption option, ...);
  CURLcode (*easy_perform)(CURL* easy);
  CURLcode (*easy_getinfo)(CURL* easy, CURLINFO info, ...);
  const char* (*easy_strerror)(CURLcode code);
  curl_slist* (*slist_append)(curl_slist* list, const char* text);
  void (*slist_free_all)(curl_slist* list);
  CURLU* (*url)();
  void (*url_cleanup)(CURLU* address);
  CURLUcode (*url_set)(CURLU* address, CURLUPart part, const char* text, unsigned int flags);
  CURLUcode (*url_get)(const CURLU* address, CURLUPart part, char** text, unsigned int flags);
  void (*free)(void* memory);
};

// libcurl, loaded once by the first caller on any thread and kept; nullptr when it cannot be loaded,
// with the reason in curlLoadError().
const CurlLibrary* curlLibrary();
const std::string& curlLoadError();

}  // namespace gareum::platform
