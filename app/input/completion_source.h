// What the key-handling core asks for Tab completion: a source of completion candidates for the
// text before the caret.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gareum::app {

struct CompletionItem {
  std::string id;
  std::string text;
  std::string remainder;
  std::int64_t matchedUTF16 = 0;
  bool operator==(const CompletionItem&) const = default;
};

struct CompletionAnswer {
  std::vector<CompletionItem> items;
  std::int64_t normalizedOnly = 0;
  bool operator==(const CompletionAnswer&) const = default;
};

class CompletionSource {
 public:
  using Reply = std::function<void(const std::optional<CompletionAnswer>&)>;

  virtual ~CompletionSource() = default;
  // Answers on the main queue: the candidates, or nothing when none can be had.
  virtual void complete(const std::string& text, Reply reply) = 0;
  // Lets the source's resources go until the next query.
  virtual void release() = 0;
};

}  // namespace gareum::app
