// Candidate generation and validation.
#include "generate.h"

#include <algorithm>
#include <set>

#include "clock.h"
#include "hangul.h"
#include "text.h"

namespace gareum_learn::generate {
namespace {

constexpr std::uint32_t kMinExamples = 3;
constexpr std::size_t kMinDocuments = 2;
constexpr std::size_t kMinDays = 2;

std::uint32_t saturated(std::uint64_t value) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, UINT32_MAX));
}

std::string_view kind_text(text::WordKind kind) {
  return kind == text::WordKind::English ? "keep" : "convert";
}

bool learnable(text::WordKind kind) {
  return kind == text::WordKind::English || kind == text::WordKind::Korean;
}

// Evidence for one word across the training documents.
struct Evidence {
  std::uint64_t examples = 0;
  std::set<std::string_view> documents;
  std::set<std::int64_t> days;
  std::map<std::string_view, std::uint32_t> support;
};

}  // namespace

std::vector<Generated> generate(const split::TrainView& view, const Reader& baseline) {
  std::map<std::string, std::set<std::string>> by_keys;  // lower-cased keys to lower-cased words
  std::map<std::string_view, Evidence> evidence;
  for (const split::DocIn& doc : view.documents) {
    std::int64_t day = clock::local_day(doc.time);
    for (const auto& [word, count] : *doc.words) {
      Evidence& seen = evidence[word];
      seen.examples += count;
      seen.documents.insert(doc.id);
      seen.days.insert(day);
      std::uint32_t& support = seen.support[doc.source];
      support = saturated(std::uint64_t{support} + count);
    }
  }
  for (const auto& [word, seen] : evidence)
    by_keys[text::lower(gareum::hangul::to_keys(word))].insert(text::lower(word));
  for (const split::GuardWord& guard : view.guards)
    by_keys[text::lower(guard.keys)].insert(text::lower(guard.word));

  std::vector<Generated> out;
  for (auto& [word, seen] : evidence) {
    text::WordKind kind = text::kind(word);
    if (!learnable(kind) || seen.examples < kMinExamples || seen.documents.size() < kMinDocuments ||
        seen.days.size() < kMinDays)
      continue;
    std::string keys = gareum::hangul::to_keys(word);
    if (view.excluded_keys.contains(state::keys_digest(keys)) ||
        view.rejected_words.contains(state::word_digest(kind_text(kind), word)) || baseline(keys) == word)
      continue;
    Generated candidate;
    candidate.word = std::string(word);
    std::string own = text::lower(word);
    for (const std::string& other : by_keys[text::lower(keys)]) {
      if (other != own)
        candidate.conflicts.push_back(other);
    }
    candidate.keys = std::move(keys);
    candidate.support = {seen.support.begin(), seen.support.end()};
    candidate.examples = saturated(seen.examples);
    candidate.documents = saturated(seen.documents.size());
    candidate.days = saturated(seen.days.size());
    candidate.kind = kind_text(kind);
    out.push_back(std::move(candidate));
  }
  std::stable_sort(out.begin(), out.end(), [](const Generated& a, const Generated& b) {
    return a.examples != b.examples ? a.examples > b.examples : a.word < b.word;
  });
  if (out.size() > kMaxGenerated)
    out.resize(kMaxGenerated);
  return out;
}

Validation validate(const std::vector<Generated>& generated,
                    std::span<const split::DocIn> validation,
                    std::span<const split::GuardWord> guards,
                    const Reader& baseline,
                    const Reader& development) {
  std::map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < generated.size(); ++i)
    index[text::lower(generated[i].keys)] = i;
  Validation result;
  result.devs.resize(generated.size());
  auto blamed = [&](std::string_view keys) -> state::Dev* {
    auto found = index.find(text::lower(keys));
    return found == index.end() ? nullptr : &result.devs[found->second];
  };

  std::map<std::string_view, std::uint64_t> words;
  for (const split::DocIn& doc : validation) {
    for (const auto& [word, count] : *doc.words) {
      if (learnable(text::kind(word)))
        words[word] += count;
    }
  }
  for (const auto& [word, count] : words) {
    std::string keys = gareum::hangul::to_keys(word);
    bool base = baseline(keys) == word;
    bool dev = development(keys) == word;
    if (base == dev)
      continue;
    if (state::Dev* candidate = blamed(keys)) {
      std::uint32_t& tally = dev ? candidate->improvements : candidate->regressions;
      tally = saturated(tally + count);
    } else if (!dev) {
      ++result.unattributed;
    }
  }
  for (const split::GuardWord& guard : guards) {
    if (baseline(guard.keys) != guard.word || development(guard.keys) == guard.word)
      continue;
    if (state::Dev* candidate = blamed(guard.keys))
      ++candidate->guard_regressions;
    else
      ++result.unattributed;
  }

  for (std::size_t i = 0; i < generated.size(); ++i) {
    state::Dev& dev = result.devs[i];
    dev.ok = result.unattributed == 0 && dev.improvements > 0 && dev.regressions == 0 &&
             dev.guard_regressions == 0 && generated[i].conflicts.empty();
  }
  result.validation_words = saturated(words.size());
  result.guard_words = saturated(guards.size());
  return result;
}

asset::Entry entry(std::string_view kind,
                   std::string_view word,
                   const std::map<std::string, std::uint32_t>& support) {
  asset::Entry out{std::string(kind), std::string(word), {}};
  for (const auto& [source, examples] : support)
    out.sources.push_back(source);
  return out;
}

asset::Entry entry(const Generated& generated) {
  return entry(generated.kind, generated.word, generated.support);
}

}  // namespace gareum_learn::generate
