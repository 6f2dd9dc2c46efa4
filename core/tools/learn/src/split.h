// The document split into training and validation parts, the guard words that learned entries
// must not break, the view the generation may see, and the audit that no evaluation material
// leaked into training.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace gareum_learn::split {

struct GuardWord {
  std::string id;    // "guard-", "ko" or "en", "-", 12 digits of the guard digest
  std::string word;  // what the engine must show for the keys
  std::string keys;  // what is typed
  bool korean = false;
};

// One usable document, pointing into the observation record it was read from.
struct DocIn {
  std::string_view id;
  std::string_view source;
  std::string_view content;
  const std::map<std::string, std::uint32_t>* words = nullptr;
  std::int64_t time = 0;
};

// What the generation may see.
struct TrainView {
  std::vector<DocIn> documents;
  std::span<const GuardWord> guards;     // the development guard words
  std::set<std::string> excluded_keys;   // keys digests of what the user already decided for
  std::set<std::string> rejected_words;  // word digests the user rejected
};

struct Splits {
  std::vector<DocIn> train;
  std::vector<DocIn> validation;

  TrainView train_view(std::span<const GuardWord> guards,
                       std::set<std::string> excluded_keys,
                       std::set<std::string> rejected_words) const;
};

// The keys digest of every protected key, and the registered keys digests as they are.
std::set<std::string> excluded_keys(const std::set<std::string>& protected_keys,
                                    const std::vector<std::string>& registered);

// The oldest three quarters of the distinct texts train, the newest quarter validates; copies of a
// text (equal content digests) stay together.
Splits split(std::vector<DocIn> documents);

struct Guards {
  std::vector<GuardWord> development;  // seen by generation and validation
  std::vector<GuardWord> sealed;       // seen only by the judging
};

// The built-in lists, divided by their digests; built once.
const Guards& guards();
// The same division over list texts of the built-in format (English first, then Korean).
Guards parse_guards(std::string_view english, std::string_view korean);

struct Audit {
  std::uint64_t train_ids = 0;
  std::uint64_t validation_ids = 0;
  std::uint64_t test_ids = 0;
  std::uint64_t sealed_guard_ids = 0;
  std::uint64_t leaked = 0;
};

// Counts the identifiers that are both training and evaluation material.
Audit audit(const TrainView& view,
            std::span<const DocIn> validation,
            const std::vector<std::string>& label_ids,
            std::span<const GuardWord> sealed);

nlohmann::json to_json(const Audit& audit);

}  // namespace gareum_learn::split
