// Candidate generation and validation.
#include "generate.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "clock.h"
#include "hangul.h"
#include "text.h"

namespace gareum_learn::generate {
namespace {

// All three minimums must hold: a word used five times in one document fails on documents, and one
// found in two documents of the same day fails on days.
constexpr std::uint32_t kMinExamples = 3;
constexpr std::size_t kMinDocuments = 2;
constexpr std::size_t kMinDays = 2;

// Caps at UINT32_MAX instead of wrapping, so a huge count cannot turn into a small one.
std::uint32_t saturated(std::uint64_t value) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, UINT32_MAX));
}

// Every kind but English comes out as "convert", so callers test learnable() first.
std::string_view kind_text(text::WordKind kind) {
  return kind == text::WordKind::English ? "keep" : "convert";
}

bool learnable(text::WordKind kind) {
  return kind == text::WordKind::English || kind == text::WordKind::Korean;
}

// Evidence for one word across the training documents. A document lists each of its words once,
// so its documents are counted; its days and sources are few, kept in small lists.
struct Evidence {
  std::uint64_t examples = 0;
  std::uint32_t documents = 0;
  std::vector<std::int64_t> days;
  // The source names are views into the documents, which must outlive the evidence.
  std::vector<std::pair<std::string_view, std::uint32_t>> support;

  // Called once per document holding the word. Counts 2 on day 5 and 1 on day 6, both from source
  // "a", give 3 examples, 2 documents, 2 days and support a = 3.
  void add(std::uint32_t count, std::int64_t day, std::string_view source) {
    examples += count;
    ++documents;
    if (std::find(days.begin(), days.end(), day) == days.end())
      days.push_back(day);
    auto found = std::find_if(support.begin(), support.end(),
                              [&](const auto& entry) { return entry.first == source; });
    if (found == support.end())
      support.emplace_back(source, saturated(count));
    else
      found->second = saturated(std::uint64_t{found->second} + count);
  }
};

// The entries of a word table in ascending byte order of the words.
template <class Table>
std::vector<typename Table::value_type*> in_word_order(Table& table) {
  // Hash tables have no dependable order, so sorting keeps the results repeatable. The pointers
  // refer into the table and last only while their entries do.
  std::vector<typename Table::value_type*> ordered;
  ordered.reserve(table.size());
  for (auto& entry : table)
    ordered.push_back(&entry);
  std::sort(ordered.begin(), ordered.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  return ordered;
}

// Asks `stop` once enough work has been done since it was last asked: a decision weighs about as
// much as a document's counts, and a word's cheap tests far less.
class Pace {
 public:
  static constexpr std::uint32_t kWord = 1;
  static constexpr std::uint32_t kDocument = 64;
  static constexpr std::uint32_t kDecision = 64;

  explicit Pace(const Stop& stop) : stop_(stop) {}

  bool stopped(std::uint32_t weight) {
    // An empty Stop means the work cannot be interrupted; the overloads without a `stop` rely on
    // this.
    if (!stop_)
      return false;
    done_ += weight;
    if (done_ < kBetweenChecks)
      return false;
    done_ = 0;
    return stop_();
  }

 private:
  // At a weight of 64, `stop` is asked at every 16th document; at a weight of 1, at every 1024th
  // word.
  static constexpr std::uint32_t kBetweenChecks = 1024;
  // Held by reference, so the Stop must outlive the Pace.
  const Stop& stop_;
  std::uint32_t done_ = 0;
};

}  // namespace

std::vector<Generated> generate(const split::TrainView& view, const Reader& baseline) {
  // The null Stop is empty and no other path gives nullopt, so the optional holds a value here.
  return *generate(view, baseline, nullptr);
}

Validation validate(const std::vector<Generated>& generated,
                    std::span<const split::DocIn> validation,
                    std::span<const split::GuardWord> guards,
                    const Reader& baseline,
                    const Reader& development) {
  return *validate(generated, validation, guards, baseline, development, nullptr);
}

std::optional<std::vector<Generated>> generate(const split::TrainView& view,
                                               const Reader& baseline,
                                               const Stop& stop) {
  Pace pace(stop);
  // Most words of a large source occur in one document and can be no candidate: the documents are
  // counted for every word first, and evidence is gathered only for the words of several.
  std::unordered_map<std::string_view, std::uint32_t> documents;
  // The keys of both tables are views into the documents' word tables, which have to stay
  // unchanged until the function returns.
  for (const split::DocIn& doc : view.documents) {
    if (pace.stopped(Pace::kDocument))
      return std::nullopt;
    for (const auto& [word, count] : *doc.words)
      ++documents[word];
  }
  std::unordered_map<std::string_view, Evidence> evidence;
  for (const split::DocIn& doc : view.documents) {
    if (pace.stopped(Pace::kDocument))
      return std::nullopt;
    std::int64_t day = clock::local_day(doc.time);
    for (const auto& [word, count] : *doc.words) {
      // The lookup cannot miss, since the first pass counted the same words of the same documents.
      if (documents.find(word)->second >= kMinDocuments)
        evidence[word].add(count, day, doc.source);
    }
  }

  std::vector<Generated> out;
  std::set<std::string> wanted;  // the lower-cased keys of the candidates, whose conflicts are sought
  for (const auto* entry : in_word_order(evidence)) {
    if (pace.stopped(Pace::kWord))
      return std::nullopt;
    const std::string_view word = entry->first;
    const Evidence& seen = entry->second;
    text::WordKind kind = text::kind(word);
    // The tests run from cheap to costly: counts first, then key conversion and digests, and the
    // baseline's decision last.
    if (!learnable(kind) || seen.examples < kMinExamples || seen.documents < kMinDocuments ||
        seen.days.size() < kMinDays)
      continue;
    std::string keys = gareum::hangul::to_keys(word);
    // The user's decisions are matched by digest. An exclusion covers the keys whatever the word,
    // while a rejection covers one word together with its kind.
    if (view.excluded_keys.contains(state::keys_digest(keys)) ||
        view.rejected_words.contains(state::word_digest(kind_text(kind), word)))
      continue;
    if (pace.stopped(Pace::kDecision))
      return std::nullopt;
    // The baseline already shows this word, so an entry for it would gain nothing.
    if (baseline(keys) == word)
      continue;
    Generated candidate;
    candidate.word = std::string(word);
    // Must come before `keys` is moved into the candidate on the next line.
    wanted.insert(text::lower(keys));
    candidate.keys = std::move(keys);
    candidate.support = {seen.support.begin(), seen.support.end()};
    candidate.examples = saturated(seen.examples);
    candidate.documents = seen.documents;
    candidate.days = saturated(seen.days.size());
    candidate.kind = kind_text(kind);
    out.push_back(std::move(candidate));
  }

  // Every word seen, once is enough, and every guard word conflicts with a candidate it shares
  // its lower-cased keys with.
  std::map<std::string, std::set<std::string>> by_keys;  // lower-cased keys to lower-cased words
  // Keeps only words whose keys some candidate uses, so the table stays small however many words
  // were seen.
  auto note = [&](std::string_view keys, std::string_view word) {
    std::string lowered = text::lower(keys);
    if (wanted.contains(lowered))
      by_keys[std::move(lowered)].insert(text::lower(word));
  };
  if (!wanted.empty()) {
    // Goes through `documents`, not `evidence`, because a word from a single document still
    // conflicts although it can be no candidate.
    for (const auto& [word, count] : documents) {
      if (pace.stopped(Pace::kWord))
        return std::nullopt;
      note(gareum::hangul::to_keys(word), word);
    }
    for (const split::GuardWord& guard : view.guards)
      note(guard.keys, guard.word);
  }
  for (Generated& candidate : out) {
    // Comparing in lower case keeps a candidate from conflicting with another casing of its own
    // word.
    std::string own = text::lower(candidate.word);
    for (const std::string& other : by_keys[text::lower(candidate.keys)]) {
      if (other != own)
        candidate.conflicts.push_back(other);
    }
  }

  // Sorting comes before the cut, so of 300 candidates the 44 with the fewest examples go. Equal
  // counts fall back to byte order of the words, which makes the choice repeatable.
  std::stable_sort(out.begin(), out.end(), [](const Generated& a, const Generated& b) {
    return a.examples != b.examples ? a.examples > b.examples : a.word < b.word;
  });
  if (out.size() > kMaxGenerated)
    out.resize(kMaxGenerated);
  return out;
}

std::optional<Validation> validate(const std::vector<Generated>& generated,
                                   std::span<const split::DocIn> validation,
                                   std::span<const split::GuardWord> guards,
                                   const Reader& baseline,
                                   const Reader& development,
                                   const Stop& stop) {
  Pace pace(stop);
  // Maps lower-cased keys to a candidate's position. If two candidates share them, the later
  // position stands and the earlier one receives no tallies, so it ends up not ok.
  std::map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < generated.size(); ++i)
    index[text::lower(generated[i].keys)] = i;
  Validation result;
  result.devs.resize(generated.size());
  // Finds the candidate answerable for a key text, or null if none has those keys. The pointer
  // leads into result.devs, which must not be resized from here on.
  auto blamed = [&](std::string_view keys) -> state::Dev* {
    auto found = index.find(text::lower(keys));
    return found == index.end() ? nullptr : &result.devs[found->second];
  };

  std::unordered_map<std::string_view, std::uint64_t> summed;
  for (const split::DocIn& doc : validation) {
    if (pace.stopped(Pace::kDocument))
      return std::nullopt;
    for (const auto& [word, count] : *doc.words)
      summed[word] += count;
  }
  // Words that could not become candidates are left out of the judging and out of
  // validation_words, which counts distinct words.
  std::erase_if(summed, [](const auto& entry) { return !learnable(text::kind(entry.first)); });
  const auto words = in_word_order(summed);
  for (const auto* entry : words) {
    const auto& [word, count] = *entry;
    // Charged twice because each word is put to both readers.
    if (pace.stopped(2 * Pace::kDecision))
      return std::nullopt;
    std::string keys = gareum::hangul::to_keys(word);
    bool base = baseline(keys) == word;
    bool dev = development(keys) == word;
    // Both right or both wrong says nothing about the candidates. Otherwise `dev` tells a gain
    // from a loss.
    if (base == dev)
      continue;
    if (state::Dev* candidate = blamed(keys)) {
      std::uint32_t& tally = dev ? candidate->improvements : candidate->regressions;
      // Weighted by occurrences: a word found 4 times in the validation documents that is now read
      // correctly adds 4 improvements.
      tally = saturated(tally + count);
    } else if (!dev) {
      // Only a loss is noted when no candidate has the keys, and it counts once per distinct word.
      // A gain without a candidate is dropped.
      ++result.unattributed;
    }
  }
  for (const split::GuardWord& guard : guards) {
    if (pace.stopped(2 * Pace::kDecision))
      return std::nullopt;
    // A guard word counts only if the baseline had it right and the development reader gets it
    // wrong.
    if (baseline(guard.keys) != guard.word || development(guard.keys) == guard.word)
      continue;
    if (state::Dev* candidate = blamed(guard.keys))
      ++candidate->guard_regressions;
    else
      ++result.unattributed;
  }

  for (std::size_t i = 0; i < generated.size(); ++i) {
    state::Dev& dev = result.devs[i];
    // One unattributed loss withholds ok from the whole set, as no candidate can be singled out
    // for it. Otherwise a single regression is enough: 5 improvements and 1 regression is not ok.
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
  // The map yields its sources sorted and without repeats. The example counts are not carried into
  // the entry.
  for (const auto& [source, examples] : support)
    out.sources.push_back(source);
  return out;
}

asset::Entry entry(const Generated& generated) {
  return entry(generated.kind, generated.word, generated.support);
}

}  // namespace gareum_learn::generate
