// The document split, the built-in guard words, the training view and the leakage audit.
#include "split.h"

#include <algorithm>

#include "fsx.h"
#include "resources.h"
#include "state.h"

GAREUM_EMBEDDED(guard_en_tsv)
GAREUM_EMBEDDED(guard_ko_tsv)

namespace gareum_learn::split {
namespace {

// Older first; equal times by id.
bool earlier(const DocIn& a, const DocIn& b) {
  // The id breaks ties so that the order, and with it the split, does not depend on how the
  // documents were passed in.
  return a.time != b.time ? a.time < b.time : a.id < b.id;
}

// Fields count from 0 and a missing one is empty: in "a", tab, "b", index 1 gives "b" and index 2
// gives nothing.
std::string_view field(std::string_view line, std::size_t index) {
  for (std::size_t i = 0; i < index; ++i) {
    std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos)
      return {};
    line.remove_prefix(tab + 1);
  }
  return line.substr(0, line.find('\t'));
}

// An English line's first field serves as both keys and word; a Korean line holds the keys, a tab
// and the word.
void add_list(Guards& guards, std::string_view list, bool korean) {
  while (!list.empty()) {
    std::size_t end = list.find('\n');
    std::string_view line = list.substr(0, end);
    // A last line without a line break uses up the whole rest, which ends the loop.
    list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
    if (line.ends_with('\r'))
      line.remove_suffix(1);
    if (line.starts_with('#') || (korean && line.find('\t') == std::string_view::npos))
      continue;
    std::string_view keys = field(line, 0);
    std::string_view word = korean ? field(line, 1) : keys;
    if (keys.empty() || word.empty())
      continue;
    // Only the word is hashed, so its half and its id stay the same when lines are moved or their
    // keys change.
    std::string digest = fsx::sha(std::string("guard\t").append(word));
    GuardWord guard{"guard-" + std::string(korean ? "ko" : "en") + "-" + digest.substr(0, 12),
                    std::string(word), std::string(keys), korean};
    // The first two hex digits decide: "a0" is 160, even, and goes to development; "3f" is 63,
    // odd, and is sealed.
    bool even = std::stoi(digest.substr(0, 2), nullptr, 16) % 2 == 0;
    (even ? guards.development : guards.sealed).push_back(std::move(guard));
  }
}

}  // namespace

Splits split(std::vector<DocIn> documents) {
  std::map<std::string_view, std::vector<DocIn>> by_content;
  for (DocIn& doc : documents)
    by_content[doc.content].push_back(doc);
  std::vector<std::vector<DocIn>> groups;
  groups.reserve(by_content.size());
  for (auto& [content, group] : by_content) {
    // Puts the oldest copy first, which the sort of the groups below relies on when it compares
    // a[0] with b[0].
    std::stable_sort(group.begin(), group.end(), earlier);
    groups.push_back(std::move(group));
  }
  std::stable_sort(
      groups.begin(), groups.end(),
      [](const std::vector<DocIn>& a, const std::vector<DocIn>& b) { return earlier(a[0], b[0]); });

  std::size_t n = groups.size();
  // The validation share is a quarter rounded up: 8 groups give 6 and 2, 5 give 3 and 2, 2 give 1
  // and 1. A single group only trains.
  std::size_t training = n >= 2 ? n - (n + 3) / 4 : n;
  Splits splits;
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<DocIn>& part = i < training ? splits.train : splits.validation;
    part.insert(part.end(), groups[i].begin(), groups[i].end());
  }
  return splits;
}

// The documents are copied but the guards are just referred to, so the guard list must outlive the
// view.
TrainView Splits::train_view(std::span<const GuardWord> guards,
                             std::set<std::string> excluded_keys,
                             std::set<std::string> rejected_words) const {
  return {train, guards, std::move(excluded_keys), std::move(rejected_words)};
}

std::set<std::string> excluded_keys(const std::set<std::string>& protected_keys,
                                    const std::vector<std::string>& registered) {
  std::set<std::string> excluded;
  // Protected keys arrive as plain text and are digested here; the registered ones are digests
  // already, so the set holds one kind of value.
  for (const std::string& keys : protected_keys)
    excluded.insert(state::keys_digest(keys));
  excluded.insert(registered.begin(), registered.end());
  return excluded;
}

Guards parse_guards(std::string_view english, std::string_view korean) {
  Guards guards;
  add_list(guards, english, false);
  add_list(guards, korean, true);
  return guards;
}

const Guards& guards() {
  static const Guards built = parse_guards(embedded_guard_en_tsv(), embedded_guard_ko_tsv());
  return built;
}

Audit audit(const TrainView& view,
            std::span<const DocIn> validation,
            const std::vector<std::string>& label_ids,
            std::span<const GuardWord> sealed) {
  std::set<std::string_view> training;
  for (const DocIn& doc : view.documents)
    training.insert(doc.id);
  for (const GuardWord& guard : view.guards)
    training.insert(guard.id);
  std::set<std::string_view> evaluation;
  for (const DocIn& doc : validation)
    evaluation.insert(doc.id);
  evaluation.insert(label_ids.begin(), label_ids.end());
  for (const GuardWord& guard : sealed)
    evaluation.insert(guard.id);

  Audit result;
  // Counts distinct ids of training documents and development guards together, whereas the three
  // counts below are plain list sizes.
  result.train_ids = training.size();
  result.validation_ids = validation.size();
  result.test_ids = label_ids.size();
  result.sealed_guard_ids = sealed.size();
  // Each training id adds 1 if it is also in the evaluation set, so an id repeated in the input
  // counts once.
  for (std::string_view id : training)
    result.leaked += evaluation.contains(id);
  return result;
}

nlohmann::json to_json(const Audit& audit) {
  return {{"leaked", audit.leaked},
          {"sealed_guard_ids", audit.sealed_guard_ids},
          {"test_ids", audit.test_ids},
          {"train_ids", audit.train_ids},
          {"validation_ids", audit.validation_ids}};
}

}  // namespace gareum_learn::split
