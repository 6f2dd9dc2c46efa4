// libcurl loaded on first use: the library opened once and its functions looked up by name.
#include "platform/curl_library.h"

#include <dlfcn.h>

#include <optional>

namespace gareum::platform {
namespace {

constexpr const char* kLibrary = "libcurl.so.4";

// After load() exactly one part tells the outcome: library is set and error stays empty, or
// library is empty and error holds the reason.
struct Loaded {
  std::optional<CurlLibrary> library;
  std::string error;
};

// Function is deduced from the member passed in, so the cast takes the signature declared in
// CurlLibrary; dlsym checks only the name. error is written only on failure.
template <class Function>
bool find(void* handle, const char* name, Function& function, std::string& error) {
  void* found = ::dlsym(handle, name);
  if (found == nullptr) {
    error = std::string(kLibrary) + " has no " + name;
    return false;
  }
  function = reinterpret_cast<Function>(found);
  return true;
}

Loaded load() {
  Loaded loaded;
  // Kept open for the life of the process: handles and transfers may outlive any one caller.
  void* handle = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror() clears its message when read, so the result is kept: a second call could return
    // null.
    const char* reason = ::dlerror();
    loaded.error = reason != nullptr ? reason : std::string(kLibrary) + " could not be loaded";
    return loaded;
  }
  CurlLibrary library{};
  std::string& error = loaded.error;
  // The chain stops at the first missing name, which error then reports. The table is copied out
  // only when complete, so callers never meet a null function pointer.
  if (find(handle, "curl_global_init", library.global_init, error) &&
      find(handle, "curl_easy_init", library.easy_init, error) &&
      find(handle, "curl_easy_cleanup", library.easy_cleanup, error) &&
      find(handle, "curl_easy_setopt", library.easy_setopt, error) &&
      find(handle, "curl_easy_perform", library.easy_perform, error) &&
      find(handle, "curl_easy_getinfo", library.easy_getinfo, error) &&
      find(handle, "curl_easy_strerror", library.easy_strerror, error) &&
      find(handle, "curl_slist_append", library.slist_append, error) &&
      find(handle, "curl_slist_free_all", library.slist_free_all, error) &&
      find(handle, "curl_url", library.url, error) &&
      find(handle, "curl_url_cleanup", library.url_cleanup, error) &&
      find(handle, "curl_url_set", library.url_set, error) &&
      find(handle, "curl_url_get", library.url_get, error) && find(handle, "curl_free", library.free, error))
    loaded.library = library;
  return loaded;
}

const Loaded& loaded() {
  // Concurrent first callers wait here for one load(). A failure is kept as well, so later calls
  // do not try again.
  static const Loaded once = load();
  return once;
}

}  // namespace

const CurlLibrary* curlLibrary() {
  const Loaded& found = loaded();
  return found.library ? &*found.library : nullptr;
}

const std::string& curlLoadError() {
  // This loads the library too if nothing has yet, so it may be called before curlLibrary().
  return loaded().error;
}

}  // namespace gareum::platform
