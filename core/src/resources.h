// Embedded tables: reaching their bytes, unpacking them, and building each once per process.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace gareum::resources {

// Inflates one gzip member; a bad header, corrupt data or invalid UTF-8 throws EngineFault
// with "embedded resource is valid gzip UTF-8" and the error.
std::string gunzip(std::string_view bytes);

// The lines of a text, ended by LF, CR LF or a lone CR, borrowed from it.
std::vector<std::string_view> read_lines(std::string_view text);

// A process-wide table built on first use. Callers that arrive during the build wait for it;
// a build that throws leaves the table unbuilt, so the next caller tries again.
template <class T>
class Lazy {
 public:
  constexpr Lazy() = default;
  Lazy(const Lazy&) = delete;
  Lazy& operator=(const Lazy&) = delete;

  // `build` returns std::shared_ptr<const T> (or something convertible to it).
  template <class Build>
  const std::shared_ptr<const T>& get(Build&& build) {
    if (ready_.load(std::memory_order_acquire)) return value_;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!ready_.load(std::memory_order_relaxed)) {
      value_ = build();
      ready_.store(true, std::memory_order_release);
    }
    return value_;
  }

 private:
  std::mutex mutex_;
  std::atomic<bool> ready_{false};
  std::shared_ptr<const T> value_;
};

}  // namespace gareum::resources

// Declares the embedded copy of data/<file> (its name as a C identifier, e.g. hanja_tsv_gz) and
// defines embedded_<id>() returning its bytes. Use at file scope of one .cpp.
#define GAREUM_EMBEDDED(id)                                                          \
  extern "C" const char gareum_embed_##id[];                                         \
  extern "C" const char gareum_embed_##id##_end[];                                   \
  namespace {                                                                        \
  [[maybe_unused]] std::string_view embedded_##id() {                                \
    return {gareum_embed_##id,                                                       \
            static_cast<std::size_t>(gareum_embed_##id##_end - gareum_embed_##id)}; \
  }                                                                                  \
  }
