// Mixed-case and capitalised words: capitals that mark the English part, and cost-based splits.
#include <unicode/uchar.h>

#include <deque>

#include "detector.h"
#include "detector_internal.h"
#include "unicode.h"

namespace gareum::detector {

using namespace internal;

namespace {

constexpr std::string_view kCapitalSplit = "대문자 표기 + 한국어";
constexpr std::string_view kMixedWinner = "어휘·활용형 비용으로 나눈 한영 혼합어";
constexpr std::string_view kMixedClose = "혼합어 후보 경합 · 확인 필요";

constexpr std::size_t kMinKeys = 4;
constexpr std::size_t kMaxKeys = 64;
constexpr std::size_t kMaxPieces = 8;
constexpr std::size_t kStates = 8;  // last language (0 English, 1 Korean) x languages seen (2 bits)
constexpr std::int32_t kCapitalRunCost = 10;
constexpr std::int32_t kIdentifierCost = 12;
constexpr std::int32_t kJoinCost = 2;
constexpr std::int32_t kCloseCosts = 2;

bool lowercase_letter(char16_t unit) {
  return u_charType(unit) == U_LOWERCASE_LETTER;
}

// The segmentation table: per position, state and piece count, an index into a pool of cells. It is
// kept from key to key: the cells at a position depend only on the units before it.
class Table {
 public:
  Table() : index_(kPositions * kCounts, -1), counts_(kPositions * kStates, 0) {}
  BestTwo* find(std::size_t p, std::size_t state, std::size_t q) {
    std::int32_t i = index_[slot(p, state, q)];
    return i < 0 ? nullptr : &pool_[static_cast<std::size_t>(i)];
  }
  BestTwo& at(std::size_t p, std::size_t state, std::size_t q) {
    std::int32_t& i = index_[slot(p, state, q)];
    if (i < 0) {
      if (free_.empty()) {
        i = static_cast<std::int32_t>(pool_.size());
        pool_.emplace_back();
      } else {
        i = free_.back();
        free_.pop_back();
      }
      counts_[p * kStates + state] |= static_cast<std::uint16_t>(1u << q);
      top_ = std::max(top_, p);
    }
    return pool_[static_cast<std::size_t>(i)];
  }
  // The piece counts that have a cell at a position and state, one bit each.
  std::uint16_t counts(std::size_t p, std::size_t state) const { return counts_[p * kStates + state]; }
  // Forgets the cells of the positions after `last`.
  void keep_to(std::size_t last) {
    for (std::size_t p = last + 1; p <= top_; ++p)
      for (std::size_t state = 0; state < kStates; ++state) {
        std::uint16_t& bits = counts_[p * kStates + state];
        for (std::size_t q = 0; bits != 0; ++q, bits >>= 1)
          if (bits & 1) {
            std::int32_t& i = index_[slot(p, state, q)];
            pool_[static_cast<std::size_t>(i)] = BestTwo{};
            free_.push_back(i);
            i = -1;
          }
      }
    top_ = std::min(top_, last);
  }

 private:
  static constexpr std::size_t kPositions = kMaxKeys + 1;
  static constexpr std::size_t kCounts = kStates * (kMaxPieces + 1);
  static std::size_t slot(std::size_t p, std::size_t state, std::size_t q) {
    return (p * kStates + state) * (kMaxPieces + 1) + q;
  }
  std::vector<std::int32_t> index_;
  std::vector<std::uint16_t> counts_;  // per position and state
  std::deque<BestTwo> pool_;           // stable addresses while cells are added
  std::vector<std::int32_t> free_;     // cells forgotten, to be used again
  std::size_t top_ = 0;                // no cell lies after this position
};

// What the last word's split found, for the next key: the pieces at each position and how far each
// search read, the English test of each span, and the table's cells.
struct Pieces {
  std::uint64_t lexicon = 0, english = 0, korean = 0, particle = 0;  // the tables they come from
  std::u16string raw, keys;
  std::vector<std::size_t> read;  // 0: not searched; past the word's length: cut short by its end
  std::vector<std::vector<TrieMatch>> english_at, korean_at;
  // By end and start: -1 not asked, else whether the span is an English word.
  std::vector<std::int8_t> english_span = std::vector<std::int8_t>((kMaxKeys + 1) * (kMaxKeys + 1), -1);
  std::size_t spans_to = 0;  // no span that ends after this was asked
  Table table;
  std::size_t filled = 0;  // the cells up to this position are complete for `raw`
};

// The thread's pieces, reached once per split: in the shared library every reach of a thread-local is a
// call into the loader, which the compiler would repeat at each use in the loops below.
[[gnu::noinline]] Pieces& kept_pieces() {
  thread_local Pieces kept;
  return kept;
}

}  // namespace

// What every key runs is marked hot and so laid out together, on few pages.
[[gnu::hot]] std::optional<Decision> Detector::mixed_word(std::u16string_view raw,
                                                          std::u16string_view keys_in) const {
  std::size_t n = raw.size();
  if (n < kMinKeys || n > kMaxKeys || keys_in.size() != n)
    return std::nullopt;
  std::u16string keys(keys_in);
  if (auto restored = released_caps(raw, keys_in))
    keys = std::move(*restored);

  // The pieces that start at each position, in their order: English words and capital runs, then
  // Korean words and particles; identifiers follow them where a cell needs them. The pieces at a
  // position depend only on the units read there, so they are kept from key to key while those
  // units stay the same and the reading stopped before the end of the word.
  Pieces& kept = kept_pieces();
  if (kept.lexicon != shared_->identity.value() || kept.english != english_trie_->identity() ||
      kept.korean != korean_trie_->identity() || kept.particle != shared_->particle_trie->identity()) {
    kept = Pieces{};
    kept.lexicon = shared_->identity.value();
    kept.english = english_trie_->identity();
    kept.korean = korean_trie_->identity();
    kept.particle = shared_->particle_trie->identity();
  }
  std::size_t same = 0;
  while (same < kept.raw.size() && same < n && kept.raw[same] == raw[same] && kept.keys[same] == keys[same])
    ++same;
  kept.raw.assign(raw);
  kept.keys.assign(keys);
  kept.read.resize(n, 0);
  kept.english_at.resize(n);
  kept.korean_at.resize(n);
  std::vector<std::vector<TrieMatch>>& english_at = kept.english_at;
  std::vector<std::vector<TrieMatch>>& korean_at = kept.korean_at;
  bool any_english = false, any_korean = false;
  for (std::size_t p = 0; p < n; ++p) {
    if (kept.read[p] == 0 || kept.read[p] > same) {
      english_at[p].clear();
      korean_at[p].clear();
      std::vector<TrieMatch> words;
      std::size_t read = english_trie_->matches(raw, raw, p, false, false, words);
      for (TrieMatch& piece : words) {
        std::u16string_view typed = raw.substr(p, piece.end - p);
        if (typed.size() == 2 && !all_of(typed, [](char32_t c) { return unicode::is_upper(c); }))
          continue;
        english_at[p].push_back(std::move(piece));
      }
      std::size_t run_end = p + 2;
      for (; run_end <= std::min(n, p + 5); ++run_end) {
        char16_t c = raw[run_end - 1];
        if (!ascii_upper(c) || c != keys[run_end - 1])
          break;
        if (run_end == p + 2 && (!ascii_upper(raw[p]) || raw[p] != keys[p]))
          break;
        english_at[p].push_back({str(raw.substr(p, run_end - p)), run_end, false, kCapitalRunCost, false});
      }
      // The run read up to the unit that ended it, or was cut short by the end of the word.
      read = std::max(read, run_end <= std::min(n, p + 5) ? run_end : p + 5 > n ? n + 1 : p + 5);
      read = std::max(read, korean_trie_->matches(keys, raw, p, true, false, korean_at[p]));
      read = std::max(read, shared_->particle_trie->matches(keys, raw, p, true, true, korean_at[p]));
      kept.read[p] = read;
    }
    any_english = any_english || !english_at[p].empty();
    any_korean = any_korean || !korean_at[p].empty();
  }
  // The spans and cells that end within the units the two words share hold for this word too; a
  // piece that ends there adds nothing new, so only the cells after them are filled again.
  const std::size_t settled = std::min(same, kept.filled);
  if (kept.spans_to > same) {
    std::fill(kept.english_span.begin() + static_cast<std::ptrdiff_t>((same + 1) * (kMaxKeys + 1)),
              kept.english_span.begin() + static_cast<std::ptrdiff_t>((kept.spans_to + 1) * (kMaxKeys + 1)),
              std::int8_t{-1});
    kept.spans_to = same;
  }
  kept.table.keep_to(settled);
  kept.filled = settled;

  // An identifier needs a capital after its first unit; its pieces are asked once per span.
  auto upper = [](char16_t u) { return u < 0x80 ? ascii_upper(u) : unicode::is_upper(u); };
  std::vector<std::size_t> next_upper(n + 1, n);
  for (std::size_t i = n; i-- > 0;)
    next_upper[i] = i + 1 < n && upper(raw[i + 1]) ? i + 1 : next_upper[i + 1];
  // A reading needs an English and a Korean piece: without either, no cell is worth filling.
  if (!any_korean || (!any_english && next_upper[0] == n))
    return std::nullopt;
  auto english_piece = [&](std::size_t start, std::size_t end) {
    std::int8_t& known = kept.english_span[end * (kMaxKeys + 1) + start];
    kept.spans_to = std::max(kept.spans_to, end);
    if (known < 0)
      known = shared_->is_english(str(raw.substr(start, end - start))) ? 1 : 0;
    return known == 1;
  };

  Table& table = kept.table;
  if (!table.find(0, 0, 0))
    table.at(0, 0, 0).first = Candidate{"", 0};
  std::vector<TrieMatch> identifiers;
  auto add_from = [&](const BestTwo& from, std::size_t state, std::size_t q, const TrieMatch& piece) {
    std::size_t last = state / 4, seen = state % 4;
    std::size_t language = piece.korean ? 1 : 0;
    if (piece.end <= settled || (seen != 0 && language == last))
      return;
    if (piece.particle && (seen == 0 || last == 1))
      return;
    std::size_t target_state = language * 4 + (seen | (std::size_t{1} << language));
    BestTwo& target = table.at(piece.end, target_state, q + 1);
    std::int32_t extra = piece.cost + (q >= 1 ? kJoinCost : 0);
    for (const std::optional<Candidate>* c : {&from.first, &from.second})
      if (*c)
        target.add(Candidate{(*c)->text + piece.word, (*c)->cost + extra});
  };

  for (std::size_t p = 0; p < n; ++p) {
    bool built = false;
    for (std::size_t state = 0; state < kStates; ++state) {
      std::uint16_t counts = table.counts(p, state) & ((1u << kMaxPieces) - 1);
      for (std::size_t q = 0; counts != 0; ++q, counts >>= 1) {
        if (!(counts & 1))
          continue;
        if (!built) {
          built = true;
          identifiers.clear();
          for (std::size_t end = std::max({p + 3, next_upper[p] + 1, settled + 1}); end <= n; ++end) {
            auto piece = [&](std::size_t a, std::size_t b) { return english_piece(p + a, p + b); };
            if (Shared::identifier_split(raw.substr(p, end - p), piece))
              identifiers.push_back({str(raw.substr(p, end - p)), end, false, kIdentifierCost, false});
          }
        }
        const BestTwo& from = *table.find(p, state, q);
        for (const TrieMatch& piece : english_at[p])
          add_from(from, state, q, piece);
        for (const TrieMatch& piece : korean_at[p])
          add_from(from, state, q, piece);
        for (const TrieMatch& piece : identifiers)
          add_from(from, state, q, piece);
      }
    }
  }
  kept.filled = n;

  BestTwo final_readings;
  for (std::size_t last = 0; last < 2; ++last)
    for (std::size_t q = 2; q <= kMaxPieces; ++q)
      if (const BestTwo* cell = kept.table.find(n, last * 4 + 3, q))
        for (const std::optional<Candidate>* c : {&cell->first, &cell->second})
          if (*c)
            final_readings.add(**c);
  if (!final_readings.first)
    return std::nullopt;
  const Candidate& best = *final_readings.first;
  std::string typed = str(raw);
  if (final_readings.second && final_readings.second->cost - best.cost <= kCloseCosts)
    return Decision(typed, best.text, false, kMixedClose, Confidence::Uncertain);
  return Decision(best.text, typed, true, kMixedWinner, Confidence::Known);
}

std::optional<Decision> Detector::capital_split(std::u16string_view raw, std::u16string_view keys) const {
  if (raw != keys && !released_caps(raw, keys))
    return std::nullopt;
  // Without a capital the word is one segment: nothing to split.
  if (!any_of(raw, [](char32_t unit) { return unicode::is_upper(static_cast<char16_t>(unit)); }))
    return std::nullopt;
  std::size_t n = raw.size();
  std::vector<int> flags(n, 0);
  for (std::size_t i = 0; i < n;) {
    if (!unicode::is_upper(raw[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < n && unicode::is_upper(raw[end]))
      ++end;
    std::size_t length = end - i;
    if (length >= 2) {
      std::fill(flags.begin() + static_cast<std::ptrdiff_t>(i),
                flags.begin() + static_cast<std::ptrdiff_t>(end), 1);
    } else {
      flags[i] = real_capital(raw[i]) ? 1 : 0;
    }
    if (length >= 3 && end < n && lowercase_letter(raw[end])) {
      char16_t last = raw[end - 1];
      if (is_shifted_jamo_key(last) || !ascii_letter(last)) {
        std::size_t stop = end;
        while (stop < n && lowercase_letter(raw[stop]))
          ++stop;
        if (syllables(raw.substr(end - 1, stop - (end - 1))))
          flags[end - 1] = 0;
      }
    }
    i = end;
  }

  struct Segment {
    std::size_t start;
    std::size_t end;
    int flag;
  };
  std::vector<Segment> segments;
  for (std::size_t i = 0; i < n; ++i) {
    if (segments.empty() || segments.back().flag != flags[i])
      segments.push_back({i, i + 1, flags[i]});
    else
      segments.back().end = i + 1;
  }
  if (segments.size() < 2 || segments.size() > 8)
    return std::nullopt;

  std::string reading;
  bool converted = false, all_listed = true;
  for (std::size_t k = 0; k < segments.size(); ++k) {
    const Segment& segment = segments[k];
    std::u16string_view units = raw.substr(segment.start, segment.end - segment.start);
    std::string text = str(units);
    if (segment.flag == 1) {
      reading += text;
      continue;
    }
    bool english = shared_->is_english(text) || developer(*shared_, text);
    std::optional<std::string> h = syllables(units);
    bool accepted = false;
    if (h && !english) {
      std::u16string h16 = u16(*h);
      bool after_letter = k > 0 && segments[k - 1].end - segments[k - 1].start == 1;
      if (after_letter) {
        std::string first = str(std::u16string_view(h16).substr(0, 1));
        std::string rest = str(std::u16string_view(h16).substr(1));
        accepted = shared_->ending_words.contains(*h) ||
                   (shared_->letter_nouns.contains(first) &&
                    (rest.empty() || shared_->ending_words.contains(rest))) ||
                   (h16.size() >= 2 && scorer_.score(text, text, lean(Hint::none)).korean);
      } else {
        accepted = k > 0 || (k + 1 < segments.size() && h16.size() >= 2);
      }
    }
    if (!accepted) {
      if (units.size() >= 3 && !english && !shared_->english_words.contains(unicode::lower_str(text)))
        return std::nullopt;
      reading += text;
      continue;
    }
    reading += *h;
    converted = true;
    all_listed = all_listed && shared_->ending_words.contains(*h);
  }
  if (!converted)
    return std::nullopt;
  return Decision(std::move(reading), str(raw), true, kCapitalSplit,
                  all_listed ? Confidence::Known : Confidence::Pattern);
}

}  // namespace gareum::detector
